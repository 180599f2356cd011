// The private temporary folder is ours alone; a folder someone else prepared is never used.
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/store/app_paths.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Checks which folders store::AppPaths hands out: a private temporary one named after the
// effective user id, and the ones for documents and pictures. The tests of privateDirIn each start
// from a fresh base folder and look at the result through modeOf. The refusal test first plants an
// unsuitable entry at kName, then expects a different folder in the same base, with the planted
// entry unchanged.
const std::string kName = "quorvex-" + std::to_string(::geteuid());

// Uses lstat, so a symbolic link is reported as a link and not as the folder it points to.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

TEST(AppPaths, PrivateTemporaryFolderIsMadeWithMode0700AndReused) {
    const fs::path base = testenv::freshDir("tmpbase");
    const mode_t old = ::umask(0);  // a lax umask must not widen the folder
    const auto dir = store::AppPaths::privateDirIn(base);
    ::umask(old);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, base / kName);
    EXPECT_TRUE(S_ISDIR(modeOf(*dir)));
    // The mask 07777 also keeps the setuid, setgid and sticky bits, so a folder with mode 01700
    // would fail here although 0777 would let it pass.
    EXPECT_EQ(modeOf(*dir) & 07777, 0700u);
    EXPECT_EQ(store::AppPaths::privateDirIn(base), dir);
}

TEST(AppPaths, TemporaryFolderIsUnderTheRuntimeFolder) {
    EXPECT_EQ(store::AppPaths::temporaryDir(), testenv::root() / "runtime" / kName);
}

TEST(AppPaths, AFolderThatIsNotPrivatelyOursIsRefused) {
    struct Case {
        const char* label;
        std::function<void(const fs::path& path, const fs::path& base)> prepare;
        bool needsSuperuser = false;
    };
    const Case cases[] = {
        {"open to others", [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             ::chmod(p.c_str(), 0755);
         }},
        {"sticky and group", [](const fs::path& p, const fs::path&) {
             fs::create_directory(p);
             ::chmod(p.c_str(), 01770);
         }},
        {"a link to a private folder", [](const fs::path& p, const fs::path& base) {
             fs::create_directory(base / "elsewhere");
             ::chmod((base / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(base / "elsewhere", p);
         }},
        {"a file", [](const fs::path& p, const fs::path&) { std::ofstream(p) << "x"; }},
        {"another user's", [](const fs::path& p, const fs::path&) {
             // Type and mode are as required in this case, which leaves the owner as the only
             // ground for refusal.
             fs::create_directory(p);
             ::chmod(p.c_str(), 0700);
             ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsSuperuser && ::geteuid() != 0) continue;  // only the superuser can give a folder away
        const fs::path base = testenv::freshDir(c.label);
        const fs::path named = base / kName;
        c.prepare(named, base);
        const mode_t before = modeOf(named);
        // Capturing starts before the call below, because the refusal message is expected during
        // that call.
        qlog::Capture log;

        const auto dir = store::AppPaths::privateDirIn(base);
        ASSERT_TRUE(dir);
        EXPECT_NE(*dir, named);
        EXPECT_EQ(dir->parent_path(), base);
        EXPECT_TRUE(S_ISDIR(modeOf(*dir)));
        EXPECT_EQ(modeOf(*dir) & 07777, 0700u);
        EXPECT_EQ(modeOf(named), before) << "what was there is left alone";
        EXPECT_TRUE(log.contains("is not used")) << log.text();
        // The planted entry is still there, so a second call must return the replacement already
        // chosen, not make another.
        EXPECT_EQ(store::AppPaths::privateDirIn(base), dir) << "one folder for the whole run";
    }
}

TEST(AppPaths, DocumentsAndPicturesFollowTheUsersFolders) {
    EXPECT_EQ(store::AppPaths::documentsDir(), testenv::root() / "data" / "quorvex" / "Documents");
    EXPECT_TRUE(fs::is_directory(store::AppPaths::documentsDir()));
    EXPECT_EQ(store::AppPaths::picturesDir(), testenv::root() / "pictures");
}

}  // namespace
