/*
 * Feeds the reader, the frame player and the probe files that are missing, empty, cut, damaged or
 * without video, and checks how each refuses or stops. The common files are made once for the
 * suite; tests that need further ones write them to the same folder under other names, so the
 * common ones stay as they were. Refusals are checked by a fragment of the error text, reading by
 * the frames delivered and the status after the last one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include "movie_fixtures.h"
#include "platform/media/frame_player.h"
#include "platform/media/movie_probe.h"
#include "platform/media/movie_reader.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;
using media::MovieReader;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before
// anything opens it.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class BadInput : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, which is why it and dir_ are static.
    static void SetUpTestSuite() {
        dir_ = testenv::freshDir("bad");
        fixtures::writeMovie((dir_ / "good.mov").string(), fixtures::evenTimes(40, 30));
        const std::string good = readBytes(dir_ / "good.mov");
        writeBytes(dir_ / "empty.mov", "");
        writeBytes(dir_ / "text.mov", "These are a few words of plain text, not a movie at all.\n");
        // The index is at the end of good.mov: the first half loses it, the second half loses the
        // header.
        writeBytes(dir_ / "truncated.mov", good.substr(0, good.size() / 2));
        writeBytes(dir_ / "headless.mov", good.substr(good.size() / 2));
        fixtures::writeSoundOnlyMovie((dir_ / "sound.mov").string());
        fixtures::writeTwoTrackMovie((dir_ / "two.mov").string());
        fs::create_directory(dir_ / "folder.mov");
    }
    static fs::path dir_;
    static std::string path(const char* name) { return (dir_ / name).string(); }
};
fs::path BadInput::dir_;

// Files that are not a readable movie with video: every opener says why, nothing crashes.
TEST_F(BadInput, OpenersRefuseWithAClearReason) {
    struct Case {
        const char* file;
        const char* says;
        bool probeOpens;  // the container itself is fine
    };
    const Case cases[] = {
        {"missing.mov", "does not exist", false},
        {"empty.mov", "is empty", false},
        {"folder.mov", "is not a file", false},
        {"text.mov", "not a readable movie", false},
        {"truncated.mov", "not a readable movie", false},
        {"headless.mov", "not a readable movie", false},
        {"sound.mov", "no video track", true},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MovieReader::open(path(c.file), {}, &error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
        error.clear();
        EXPECT_FALSE(media::FramePlayer::open(path(c.file), &error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
        error.clear();
        auto probe = media::MovieProbe::read(path(c.file), &error);
        EXPECT_EQ(probe.has_value(), c.probeOpens) << c.file;
        // Only the sound file gets here: the probe accepts the container and reports zero video
        // tracks instead of an error.
        if (probe) EXPECT_EQ(probe->videoTracks, 0) << c.file;
        else EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(BadInput, NamesThatLookLikeAddressesStayLocalFileNames) {
    std::string error;
    // The reason must be the one missing.mov gives, which shows that the text was looked up as a
    // file name and not handed to a network protocol.
    EXPECT_FALSE(MovieReader::open("http://127.0.0.1:9/movie.mov", {}, &error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
}

TEST_F(BadInput, TwoVideoTracksAreCountedAndTheFirstIsRead) {
    auto probe = media::MovieProbe::read(path("two.mov"));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoTracks, 2);
    auto reader = MovieReader::open(path("two.mov"), {});
    ASSERT_TRUE(reader);
    int frames = 0;
    while (auto f = reader->nextImage()) {
        EXPECT_EQ(f->width, 64);
        ++frames;
    }
    // Each track holds ten frames, so twenty would mean that both had been read.
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(reader->status(), MovieReader::Status::completed);
}

// Damage inside the picture data: reading ends (completed or failed), never crashes or hangs, and
// what is delivered keeps increasing times.
TEST_F(BadInput, DamagedPictureDataEndsReadingCleanly) {
    const std::string good = readBytes(dir_ / "good.mov");
    // A fixed seed gives the same damage in each run.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        std::string damaged = good;
        // The picture data sits between the header and the index at the end.
        for (size_t i = good.size() / 5; i < good.size() / 2; i += 97) damaged[i] = char(random());
        const fs::path p = dir_ / ("damaged" + std::to_string(round) + ".mov");
        writeBytes(p, damaged);
        auto reader = MovieReader::open(p.string(), {});
        // Damage may also make the file impossible to open, which this test accepts.
        if (!reader) continue;
        // Below zero, so that a first frame at time 0 passes the strict comparison.
        double last = -1;
        int frames = 0;
        while (auto f = reader->nextFrame()) {
            EXPECT_GT(f->time(), last);
            last = f->time();
            // good.mov has 40 frames; being fatal, this check also ends a loop that would
            // otherwise go on delivering.
            ASSERT_LE(++frames, 40);
        }
        EXPECT_NE(reader->status(), MovieReader::Status::reading);
        // The seek and the steps both ways only have to return; where they land is not checked.
        if (auto player = media::FramePlayer::open(p.string())) {
            player->seek(1.0);
            player->step(-3);
            player->step(5);
        }
    }
}

// A movie cut short (its index still saying how long it was) plays what is left, then says that it
// ends early and where, instead of ending as if complete. Readers that stop before the cut do not.
TEST_F(BadInput, MovieCutShortSaysItEndsEarlyAndWhere) {
    const fs::path whole = dir_ / "indexed.mov";
    // 60 frames at 30 per second make 2 seconds. With the index in front, the half kept below
    // still opens and still states that length.
    fixtures::writeSizedMovie(whole.string(), 320, 240, 60, fixtures::Subsampling::yuv420, {.times = {}, .indexFirst = true});
    const std::string bytes = readBytes(whole);
    writeBytes(dir_ / "cut.mov", bytes.substr(0, bytes.size() / 2));
    struct Case {
        const char* file;
        std::optional<double> duration;
        MovieReader::Status ends;
    };
    const Case cases[] = {
        {"indexed.mov", std::nullopt, MovieReader::Status::completed},
        {"cut.mov", std::nullopt, MovieReader::Status::failed},
        {"cut.mov", 0.5, MovieReader::Status::completed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + std::string(c.duration ? " in part" : " whole"));
        MovieReader::Options options;
        // Half a second is about 15 frames, well inside the part that is kept, so this read
        // completes even on the cut file.
        options.duration = c.duration;
        std::string error;
        auto reader = MovieReader::open(path(c.file), options, &error);
        ASSERT_TRUE(reader) << error;
        int frames = 0;
        double last = 0;
        while (auto f = reader->nextFrame()) ++frames, last = f->time();
        std::string why;
        EXPECT_EQ(reader->status(&why), c.ends);
        if (c.ends == MovieReader::Status::failed) {
            // Half the bytes hold roughly half of the 60 frames; the bounds are wide because the
            // index and the header take a share too.
            EXPECT_GT(frames, 10);
            EXPECT_LT(frames, 50);
            EXPECT_NE(why.find("ends early"), std::string::npos) << why;
            // Where: the time of the last frame it holds, and how long it says it is.
            char where[32];
            std::snprintf(where, sizeof where, "%.2f s", last);
            EXPECT_NE(why.find(where), std::string::npos) << why;
            EXPECT_NE(why.find("2.00 s"), std::string::npos) << why;
        }
    }
}

}  // namespace
