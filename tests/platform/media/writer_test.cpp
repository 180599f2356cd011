/*
 * Writes small movies of coded frames and reads them back to check what MovieWriter stores,
 * refuses and leaves on disk. A writer goes through create, append and finish, and the movie
 * appears under its own name only at finish. Tests that look for leftover files start from a fresh
 * directory, so anything found there is the writer's doing. Copying a movie is checked too, and
 * the last test compares two files byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <sched.h>
#include <thread>

#include "movie_fixtures.h"
#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"
#include "platform/media/movie_writer.h"
#include "support/test_env.h"

namespace {

using media::MovieWriter;
namespace fs = std::filesystem;

// The size matches the fixtures' coded frames, as append refuses any other. The remaining options
// keep their defaults until a test changes them.
MovieWriter::Options small() {
    MovieWriter::Options o;
    o.width = fixtures::kWidth;
    o.height = fixtures::kHeight;
    return o;
}

TEST(Writer, TheLibraryOffersH264) {
    // Debian's libavcodec is built with libx264; the recordings rely on it.
    EXPECT_TRUE(MovieWriter::h264Available());
}

TEST(Writer, StoresCreationTimeRateAndSize) {
    const auto dir = testenv::freshDir("writer-meta");
    const auto created = std::chrono::system_clock::time_point(std::chrono::seconds(1797400000));
    for (auto codec : {MovieWriter::Codec::h264, MovieWriter::Codec::mjpeg}) {
        const std::string path = (dir / (codec == MovieWriter::Codec::h264 ? "h.mov" : "m.mov")).string();
        MovieWriter::Options o = small();
        o.codec = codec;
        o.frameRate = 60;
        o.creationTime = created;
        auto w = MovieWriter::create(path, o);
        ASSERT_TRUE(w);
        // The times begin at 5 seconds, yet the duration below is 6 / 60 = 0.1: the movie counts
        // from its first frame.
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(w->append(*fixtures::codedFrame(i, 5 + i / 60.0)));
        EXPECT_FALSE(fs::exists(path)) << "the movie appears only when it is complete";
        ASSERT_TRUE(w->finish());
        EXPECT_EQ(w->framesWritten(), 6);
        EXPECT_FALSE(fs::exists(path + ".partial"));

        auto probe = media::MovieProbe::read(path);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->videoTracks, 1);
        EXPECT_NEAR(probe->frameRate, 60, 1e-6);
        EXPECT_NEAR(probe->duration, 0.1, 1e-6);
        EXPECT_EQ(probe->width, fixtures::kWidth);
        EXPECT_EQ(probe->height, fixtures::kHeight);
        ASSERT_TRUE(probe->creationTime);
        // Compared in whole seconds; the cast drops any fraction, so a difference of less than a
        // second passes.
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(*probe->creationTime - created).count(), 0);
    }
}

TEST(Writer, RefusesFramesItCannotStoreAndGoesOn) {
    const std::string path = (testenv::freshDir("writer-bad") / "m.mov").string();
    auto w = MovieWriter::create(path, small());
    ASSERT_TRUE(w);
    std::string error;
    // This accepted frame sets the time, 1.0, that the next ones are measured against.
    ASSERT_TRUE(w->append(*fixtures::codedFrame(0, 1.0), &error)) << error;

    struct Case {
        const char* name;
        image::FramePtr frame;
        const char* says;
    };
    // The first two frames have a good time, 2.0, so they are refused for their content alone. In
    // the last, 1e-6 second is less than a tick of 1/90000 (about 1.1e-5), so both frames would
    // land on the same tick.
    const Case cases[] = {
        {"no pixels", image::Frame::withoutPixels(2.0), "no pixels"},
        {"other size", fixtures::codedFrame(1, 2.0, 640, 480), "expected 320 x 240"},
        {"same time", fixtures::codedFrame(1, 1.0), "not after"},
        {"earlier", fixtures::codedFrame(1, 0.5), "not after"},
        {"within a tick", fixtures::codedFrame(1, 1.0 + 1e-6), "not after"},
    };
    for (const Case& c : cases) {
        // Cleared so that a message left by the previous case cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(w->append(*c.frame, &error)) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
    // The time 1.5 is earlier than the 2.0 of two refused frames. That it is accepted shows a
    // refused frame does not move the writer's last time.
    ASSERT_TRUE(w->append(*fixtures::codedFrame(1, 1.5), &error)) << error;
    ASSERT_TRUE(w->finish(&error)) << error;
    auto reader = media::MovieReader::open(path, {});
    ASSERT_TRUE(reader);
    auto a = reader->nextFrame(), b = reader->nextFrame();
    ASSERT_TRUE(a && b);
    // The two accepted frames were at 1.0 and 1.5, so the second is stored at 0.5. Nothing follows
    // it: the refused frames left no trace.
    EXPECT_DOUBLE_EQ(b->time(), 0.5);
    EXPECT_FALSE(reader->nextFrame());
}

TEST(Writer, ClearErrorsForUnusableSettingsAndEmptyMovies) {
    const auto dir = testenv::freshDir("writer-create");
    std::string error;
    MovieWriter::Options odd = small();
    // An odd width cannot be halved evenly for 4:2:0 chroma. The message has to name the size it
    // refused.
    odd.width = 321;
    EXPECT_FALSE(MovieWriter::create((dir / "a.mov").string(), odd, &error));
    EXPECT_NE(error.find("321 x 240"), std::string::npos) << error;

    // The writer does not create parent directories, so the missing "no/such" is an error.
    EXPECT_FALSE(MovieWriter::create((dir / "no" / "such" / "a.mov").string(), small(), &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

    auto w = MovieWriter::create((dir / "empty.mov").string(), small());
    ASSERT_TRUE(w);
    // With no frames there is no movie to keep: finish fails and removes its working file. The
    // directory check below covers all three attempts.
    EXPECT_FALSE(w->finish(&error));
    EXPECT_NE(error.find("no frames"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Writer, AnAbandonedMovieLeavesNoFile) {
    const auto dir = testenv::freshDir("writer-abandon");
    {
        // The block ends the writer's life without finish, so the clean-up checked below is its
        // destructor's work.
        auto w = MovieWriter::create((dir / "a.mov").string(), small());
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->append(*fixtures::codedFrame(0, 0)));
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST(Writer, VideoRangeFramesKeepTheirLevels) {
    const auto dir = testenv::freshDir("writer-range");
    for (auto codec : {MovieWriter::Codec::h264, MovieWriter::Codec::mjpeg}) {
        const std::string path = (dir / (codec == MovieWriter::Codec::h264 ? "h.mov" : "m.mov")).string();
        MovieWriter::Options o = small();
        o.codec = codec;
        o.fullRange = false;
        auto w = MovieWriter::create(path, o);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->append(*fixtures::codedFrame(0, 0)));  // dark bars at 30 read as video range
        ASSERT_TRUE(w->finish());
        media::MovieReader::Options ro;
        // Writing and reading both use video range, so 30 should come back as 30. Had the writer
        // taken the samples for full range, they would come back near 42; had the reader expanded
        // them, near 16. Both are outside the tolerance of 3.
        ro.nv12FullRange = false;
        auto reader = media::MovieReader::open(path, ro);
        ASSERT_TRUE(reader);
        auto f = reader->nextFrame();
        ASSERT_TRUE(f);
        EXPECT_NEAR(f->luma()[size_t(f->lumaRowBytes()) * 10 + 5], 30, 3);
    }
}

// Camera buffers often have rows longer than the picture, of any length; only the picture is stored.
TEST(Writer, RowsLongerThanThePictureAreHonoured) {
    const auto dir = testenv::freshDir("writer-rows");
    for (auto codec : {MovieWriter::Codec::h264, MovieWriter::Codec::mjpeg}) {
        const std::string path = (dir / (codec == MovieWriter::Codec::h264 ? "h.mov" : "m.mov")).string();
        MovieWriter::Options o = small();
        o.codec = codec;
        auto w = MovieWriter::create(path, o);
        ASSERT_TRUE(w);
        for (int i = 0; i < 3; ++i) {
            const auto tight = fixtures::codedFrame(i + 5, i / 30.0);
            // Odd paddings, different for the two planes, fit no usual alignment and show up a
            // mix-up of the two row lengths.
            const int lumaRow = fixtures::kWidth + 13, chromaRow = fixtures::kWidth + 7;
            // The padding is filled with extreme values, 255 here and 0 in the chroma, so that any
            // of it taken for picture would be visible.
            std::vector<uint8_t> luma(size_t(lumaRow) * fixtures::kHeight, 255);
            std::vector<uint8_t> chroma(size_t(chromaRow) * fixtures::kHeight / 2, 0);
            for (int y = 0; y < fixtures::kHeight; ++y)
                std::copy_n(tight->luma() + size_t(y) * tight->lumaRowBytes(), fixtures::kWidth,
                            luma.begin() + long(y) * lumaRow);
            for (int y = 0; y < fixtures::kHeight / 2; ++y)
                std::copy_n(tight->chroma() + size_t(y) * tight->chromaRowBytes(), fixtures::kWidth,
                            chroma.begin() + long(y) * chromaRow);
            // The rows go in with their padded lengths, and the vectors are moved, so luma and
            // chroma are not usable after this. Each pass of the loop builds new ones.
            auto padded = image::Frame::nv12(fixtures::kWidth, fixtures::kHeight, std::move(luma), lumaRow,
                                             std::move(chroma), chromaRow, tight->time());
            ASSERT_TRUE(padded);
            ASSERT_TRUE(w->append(*padded));
        }
        ASSERT_TRUE(w->finish());
        auto reader = media::MovieReader::open(path, {});
        ASSERT_TRUE(reader);
        for (int i = 0; i < 3; ++i) {
            auto img = reader->nextImage();
            ASSERT_TRUE(img);
            EXPECT_EQ(fixtures::indexOf(*img), i + 5);
            // Grey texture below the code: no tint from the padding bytes.
            const uint8_t* p = img->row(100) + 4 * 100;
            // Blue and red of one BGRA pixel, 4 bytes each, are nearly equal in grey; chroma bytes
            // of 0 from the padding would pull them apart.
            EXPECT_NEAR(p[0], p[2], 6);
        }
    }
}

// A recording being finished while the next one to the same path has begun: each writes its own
// file until it is finished, and the last one finished is the movie.
TEST(MovieWriter, TwoWritersToOnePathDoNotShareTheirFile) {
    const auto dir = testenv::freshDir("two_writers");
    const std::string path = (dir / "output.mov").string();
    media::MovieWriter::Options options;
    options.width = fixtures::kWidth;
    options.height = fixtures::kHeight;
    options.codec = media::MovieWriter::Codec::mjpeg;
    std::string error;
    auto first = media::MovieWriter::create(path, options, &error);
    ASSERT_TRUE(first) << error;
    auto second = media::MovieWriter::create(path, options, &error);
    ASSERT_TRUE(second) << error;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(first->append(*fixtures::codedFrame(i, i / 30.0), &error)) << error;
        // Appends alternate while both writers are open, and the indices tell them apart: 0-2 for
        // the first, 10-12 for the second.
        ASSERT_TRUE(second->append(*fixtures::codedFrame(i + 10, i / 30.0), &error)) << error;
    }
    ASSERT_TRUE(first->finish(&error)) << error;
    // Finishing second decides the outcome: this movie replaces the one the first writer has just
    // put at the same path.
    ASSERT_TRUE(second->finish(&error)) << error;
    auto reader = media::MovieReader::open(path, {}, &error);
    ASSERT_TRUE(reader) << error;
    auto img = reader->nextImage();
    ASSERT_TRUE(img);
    EXPECT_EQ(fixtures::indexOf(*img), 10) << "the movie is the second writer's, whole";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "no file left over";
}

TEST(CopyMovie, CopiesTheFileAndReportsFailures) {
    const auto dir = testenv::freshDir("copy");
    const std::string from = (dir / "a.mov").string();
    fixtures::writeMovie(from, fixtures::evenTimes(3, 30));
    std::string error;
    ASSERT_TRUE(media::copyMovie(from, (dir / "b.mov").string(), &error)) << error;
    // Only the size is compared. The check after it makes sure that the working file is gone once
    // the copy is in place.
    EXPECT_EQ(fs::file_size(dir / "b.mov"), fs::file_size(from));
    EXPECT_FALSE(fs::exists(dir / "b.mov.partial"));

    // The two failures have different messages: here the source is missing, below the target's
    // directory is.
    EXPECT_FALSE(media::copyMovie((dir / "missing.mov").string(), (dir / "c.mov").string(), &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);
    EXPECT_FALSE(media::copyMovie(from, (dir / "no" / "c.mov").string(), &error));
    EXPECT_NE(error.find("cannot copy"), std::string::npos);
}

}  // namespace

// The encoder splits its work by the processors it may use; with a fixed number of threads the
// same frames make the same movie on a one-processor machine as on a many-processor one.
TEST(Writer, TheSameFramesMakeTheSameMovieWhateverTheProcessors) {
    const auto dir = testenv::freshDir("writer-same");
    const auto write = [&](const std::string& name, bool oneProcessor) {
        std::string bytes;
        // The processor mask belongs to a thread and is inherited by the threads it starts. A
        // thread of its own confines the encoder's threads too and leaves the test's main thread
        // unrestricted.
        std::thread([&] {
            if (oneProcessor) {
                cpu_set_t one;
                CPU_ZERO(&one);
                ASSERT_EQ(sched_getaffinity(0, sizeof one, &one), 0);
                // Takes the first processor this thread may use, since processor 0 can be outside
                // the allowed set, and setting a mask with no allowed processor fails.
                int first = 0;
                while (!CPU_ISSET(first, &one)) ++first;
                CPU_ZERO(&one);
                CPU_SET(first, &one);
                ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // this thread, and the encoder's
            }
            MovieWriter::Options o = small();
            o.codec = MovieWriter::Codec::h264;
            // Stored in the movie, so both runs need the same value for the bytes to match.
            o.creationTime = std::chrono::system_clock::time_point(std::chrono::seconds(1797400000));
            const std::string path = (dir / name).string();
            auto w = MovieWriter::create(path, o);
            ASSERT_TRUE(w);
            for (int i = 0; i < 12; ++i) ASSERT_TRUE(w->append(*fixtures::codedFrame(i, i / 30.0)));
            ASSERT_TRUE(w->finish());
            // Read only after finish, when the movie exists under this path.
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }).join();
        return bytes;
    };
    const std::string one = write("one.mov", true), all = write("all.mov", false);
    // A failed ASSERT in the thread leaves only the lambda and the result empty; without this
    // check two empty results would count as equal.
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(one == all) << "the movies differ (" << one.size() << " and " << all.size() << " bytes)";
}
