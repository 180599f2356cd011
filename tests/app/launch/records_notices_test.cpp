// What the start-up and the save listener tell of the records file, from the real store's reports.
#include <gtest/gtest.h>

#include <fstream>

#include "app/launch/records_notices.h"
#include "support/test_env.h"

namespace app {
namespace {

namespace fs = std::filesystem;

bool says(const std::optional<RecordsNotice>& notice, const std::string& words) {
    return notice && notice->message.find(words) != std::string::npos;
}

// A damaged file found at start: said with what was left out and where the copy is; an intact one
// says nothing.
TEST(RecordsNotices, ADamagedFileIsSaidWithWhereItsCopyIs) {
    const fs::path dir = testenv::freshDir("notices");
    const fs::path file = dir / "defaults.json";
    {
        store::UserDefaults intact(file);
        intact.set("runno", 3);
        EXPECT_FALSE(damagedRecordsNotice(store::UserDefaults(file).damage()));
    }
    std::ofstream(file) << R"({"liveLog": {"array": [{"dict": {}}, {"dict": {"speed": {"text": 5}}}, 7]},
                              "distDict": {"dict": 3}, "runno": {"int": 4}})";
    const store::UserDefaults damaged(file);
    const auto notice = damagedRecordsNotice(damaged.damage());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Saved data damaged");
    EXPECT_TRUE(says(notice, file.string())) << notice->message;
    EXPECT_TRUE(says(notice, "2 entries of the results log could not be read")) << notice->message;
    EXPECT_TRUE(says(notice, "Left out: the distance.")) << notice->message;
    ASSERT_TRUE(damaged.damage().copy);
    EXPECT_TRUE(says(notice, "kept at " + damaged.damage().copy->string())) << notice->message;
}

// A failed save is told with what, where and why; the same failure again is not told twice, a new
// reason is, and after a save that succeeded the next failure is told again.
TEST(RecordsNotices, AFailedSaveIsToldOncePerFailure) {
    SaveFailureNotices notices;
    const store::SaveResult full{"cannot write /cfg/defaults.json: No space left on device", {"liveLog"}};
    const store::SaveResult fullToo{full.error, {"distDict", "liveLog"}};
    const store::SaveResult readOnly{"cannot create a temporary file in /cfg: Read-only file system", {"liveLog"}};
    const auto first = notices.after(full);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Not saved");
    EXPECT_TRUE(says(first, "Could not save the results log: cannot write /cfg/defaults.json: No space left"))
        << first->message;
    EXPECT_FALSE(notices.after(fullToo));
    EXPECT_TRUE(says(notices.after(readOnly), "Read-only file system"));
    EXPECT_FALSE(notices.after(store::SaveResult{}));
    EXPECT_TRUE(says(notices.after(fullToo), "the distance and the results log"));
}

}  // namespace
}  // namespace app
