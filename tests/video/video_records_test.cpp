/*
 * Checks the rules for numbering and recognising saved videos, for reading the tracker's
 * threshold, for storing track entries and for clearing a run's middle frame. The file tests get
 * their folders from testenv::freshDir, so earlier files don't shift the expected numbers. The
 * entry tests send what the writers build through toDictionary and back through blobDictFrom,
 * which ties both directions to one stored form.
 */
#include "video/video_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "platform/store/atomic_file.h"
#include "support/test_env.h"

namespace video {
namespace {

// The highest number decides, not the first gap or the order of the list: a lone video03.mov gives
// video04.mov although 01 and 02 are free, and 12 listed before 03 gives 13. Numbers below ten are
// padded to two digits.
TEST(SavedVideoNames, NextNumberAfterTheHighest) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        const char* next;
    };
    const Case cases[] = {
        {"empty folder", {}, "video01.mov"},
        {"one to nine", {"video01.mov", "video02.mov", "video03.mov", "video04.mov", "video05.mov", "video06.mov",
                         "video07.mov", "video08.mov", "video09.mov"}, "video10.mov"},
        {"only three", {"video03.mov"}, "video04.mov"},
        {"eight", {"video08.mov"}, "video09.mov"},
        {"past ten", {"video12.mov", "video03.mov"}, "video13.mov"},
        {"other files count 0", {"notes.txt", ".DS_Store"}, "video01.mov"},
    };
    for (const Case& c : cases) EXPECT_EQ(nextSavedVideoName(c.names), c.next) << c.name;
}

TEST(SavedVideoNames, FolderIsMadeOnFirstSave) {
    const auto docs = testenv::freshDir("documents");
    const auto first = nextSavedVideoPath(docs);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->filename(), "video01.mov");
    EXPECT_TRUE(std::filesystem::is_directory(docs / kSavedVideoFolder));
    // The next number comes from the files in the folder, so this write is what moves the second
    // call on to 02; asking for a path doesn't reserve it.
    ASSERT_TRUE(store::writeFileAtomically(*first, std::string_view("x")));
    EXPECT_EQ(nextSavedVideoPath(docs)->filename(), "video02.mov");
}

// The file's direct parent must be the folder itself, with dot-dot steps resolved first. A search
// for the folder's name within the path would wrongly accept old_speedV, and a prefix test would
// accept the subfolder.
TEST(SavedVideoNames, SavedMeansInTheSavedVideoFolder) {
    const auto docs = testenv::freshDir("saved-documents");
    struct Case {
        const char* name;
        std::filesystem::path location;
        bool saved;
    };
    const Case cases[] = {
        {"in the folder", docs / kSavedVideoFolder / "video01.mov", true},
        {"through a dot-dot", docs / "other" / ".." / kSavedVideoFolder / "video01.mov", true},
        {"the recording", "/tmp/output.mov", false},
        {"a name holding the folder's name", docs / "speedVideo.mov", false},
        {"a folder holding the folder's name", docs / "old_speedV" / "video01.mov", false},
        {"a folder below it", docs / kSavedVideoFolder / "sub" / "video01.mov", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSavedVideo(c.location, docs), c.saved) << c.name;
}

// Only a float under "confidence" is taken. A missing key, a text such as "0.6", a missing record
// or one that isn't a dictionary gives 0.4.
TEST(SetSpeedV, DefaultsAndTheTrackersThreshold) {
    struct Case {
        const char* name;
        store::Dictionary record;
        float threshold;
    };
    const Case cases[] = {
        {"the default record", setSpeedVDefault(), 0.4f},
        {"a float", {{"confidence", store::Value(0.8f)}}, 0.8f},
        {"no key", {{"speedIndex", store::Value(1)}}, 0.4f},
        {"a text", {{"confidence", store::Value("0.6")}}, 0.4f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(trackerThreshold(store::Value(c.record)), c.threshold) << c.name;
    EXPECT_FLOAT_EQ(trackerThreshold(std::nullopt), 0.4f);
    EXPECT_FLOAT_EQ(trackerThreshold(store::Value(3)), 0.4f);
    const store::Dictionary d = setSpeedVDefault();
    // The value forms are part of the record: both settings are whole numbers, while confidence
    // has to be stored as a float for the threshold to be read from it.
    EXPECT_TRUE(d.at("speedIndex").is<int64_t>());
    EXPECT_TRUE(d.at("trackingMode").is<int64_t>());
    EXPECT_TRUE(d.at("confidence").is<float>());
}

// One entry is stored as numbers and the other as texts, yet both must read back to equal fields.
// The fourth argument of blobFoundEntry comes back as posX, hence the 9 in both.
TEST(BlobDict, NumbersAndTextsReadAlike) {
    const blobDict blob = blobDictFrom(toDictionary(blobFoundEntry(512.25, 300.5, 0.125, 9.0f)));
    const blobDict text = blobDictFrom(toDictionary(trackerEntry(512.25, 300.5, 0.0f, 0.125, 9, 9)));
    EXPECT_EQ(blob.xm, text.xm);
    EXPECT_EQ(blob.ym, text.ym);
    EXPECT_EQ(blob.time, text.time);
    EXPECT_EQ(blob.posX, text.posX);
    EXPECT_EQ(blob.conf, text.conf);
    // An entry for a frame without a find has no conf key and carries an area of 0 instead, while
    // its position is still stored.
    const store::Dictionary missing = toDictionary(blobMissingEntry(0.5, 100, 200));
    EXPECT_FALSE(blobDictFrom(missing).found());
    EXPECT_FALSE(missing.count("conf"));
    EXPECT_EQ(missing.at("area"), store::Value(0));
    EXPECT_EQ(missing.at("posX"), store::Value(100));
}

// Each writer's stored form: which keys, in which value form, and that the entry reads back whole.
TEST(BlobDict, StoredFormOfEachWriterReadsBackWhole) {
    // The forms stand for double, int64_t, float and std::string in the switch below.
    enum Form { number, integer, real, text };
    struct Case {
        const char* name;
        blobDict entry;
        std::map<std::string, Form> forms;
    };
    // Thirds, 0.1 + 0.2 and the root of 7 have no exact short decimal or binary form, so a writer
    // that rounds or narrows them fails the final comparison.
    const Case cases[] = {
        {"blob tracker, found", blobFoundEntry(0.1 + 0.2, 359.75, 1 / 3.0, std::sqrt(7.0f)),
         {{"xm", number}, {"ym", number}, {"conf", integer}, {"time", number}, {"posX", real}, {"posY", real}}},
        {"blob tracker, nothing found", blobMissingEntry(0.0125, 1040, -30),
         {{"xm", integer}, {"ym", integer}, {"area", integer}, {"time", number}, {"posX", integer}, {"posY", integer}}},
        {"object tracker", trackerEntry(1279.9999999999998, 1 / 3.0, 0.7f, 0.1 + 0.2, 2.0 / 3 * 1280, 1e-7),
         {{"xm", text}, {"ym", text}, {"conf", text}, {"time", text}, {"posX", text}, {"posY", text}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const store::Dictionary stored = toDictionary(c.entry);
        // Together with the lookup of each expected key, the equal size rules out extra keys too.
        ASSERT_EQ(stored.size(), c.forms.size());
        for (const auto& [key, form] : c.forms) {
            ASSERT_TRUE(stored.count(key)) << key;
            const store::Value& v = stored.at(key);
            switch (form) {
                case number: EXPECT_TRUE(v.is<double>()) << key; break;
                case integer: EXPECT_TRUE(v.is<int64_t>()) << key; break;
                case real: EXPECT_TRUE(v.is<float>()) << key; break;
                case text: EXPECT_TRUE(v.is<std::string>()) << key; break;
            }
        }
        EXPECT_EQ(blobDictFrom(stored), c.entry);
    }
    // The texts are the shortest that read back as the same number.
    const store::Dictionary texts = toDictionary(trackerEntry(512, 0.1 + 0.2, 0.7f, 0.5, 256, 72));
    // Conf is formatted as a float, giving "0.7"; widened to double first, it would need many more
    // digits. The double 0.1 + 0.2 does need all 17 digits to read back unchanged.
    EXPECT_EQ(texts.at("xm"), store::Value("512"));
    EXPECT_EQ(texts.at("ym"), store::Value("0.30000000000000004"));
    EXPECT_EQ(texts.at("conf"), store::Value("0.7"));
    EXPECT_EQ(texts.at("posY"), store::Value("72"));
}

// The middle frame is kept in two places, its position in the defaults and its picture in the
// folder, and clearing must remove both.
TEST(MidFrame, ARunStartsWithoutTheLastRunsMidFrame) {
    const auto dir = testenv::freshDir("mid");
    store::UserDefaults defaults(dir / "defaults.json");
    defaults.set(kMidPosKey, midPosFloats(10, 20, 30));
    ASSERT_TRUE(store::writeFileAtomically(dir / kMidImageFile, std::string_view("jpeg")));
    // Proves the position was readable beforehand, so its absence afterwards is due to the
    // clearing.
    ASSERT_TRUE(readMidPos(defaults.object(kMidPosKey)));
    clearMidFrame(defaults, dir);
    EXPECT_FALSE(defaults.object(kMidPosKey));
    EXPECT_FALSE(std::filesystem::exists(dir / kMidImageFile));
}

}  // namespace
}  // namespace video
