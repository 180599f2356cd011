// Whole-file replacement: readers see the old or the new file, never half of one.
#include <atomic>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "platform/store/atomic_file.h"
#include "support/test_env.h"

namespace {

namespace fs = std::filesystem;

// Checks that store::writeFileAtomically replaces a file whole, reports failures and leaves no
// extra files. Each test works in its own fresh folder and ends by counting that folder's direct
// entries with entriesIn, so a leftover temporary file shows up as a count above 1. The last test
// runs a writer thread against a reader in the main thread.
size_t entriesIn(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicFile, WritesTheBytesWithTheGivenMode) {
    const fs::path dir = testenv::freshDir("atomic");
    const std::vector<uint8_t> bytes = {0xff, 0xd8, 0x00, 0x01};
    ASSERT_TRUE(store::writeFileAtomically(dir / "snap.jpg", bytes, 0640));
    // The length 4 is needed because the third byte is zero; without it the expected string would
    // end after two bytes.
    EXPECT_EQ(testenv::readFile(dir / "snap.jpg"), std::string("\xff\xd8\x00\x01", 4));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "snap.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    ASSERT_TRUE(store::writeFileAtomically(dir / "snap.jpg", std::string_view("new")));
    EXPECT_EQ(testenv::readFile(dir / "snap.jpg"), "new");
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST(AtomicFile, FailuresAreReportedAndLeaveNothingBehind) {
    const fs::path dir = testenv::freshDir("atomicfail");
    // The inner folder makes "occupied" non-empty, and finding it afterwards shows that the failed
    // write did not clear the way.
    fs::create_directories(dir / "occupied" / "inside");  // a folder where the file should go
    struct Case {
        const char* label;
        fs::path target;
    };
    const Case cases[] = {
        {"missing folder", dir / "no-such-folder" / "x.mov"},
        {"a folder in the way", dir / "occupied"},
        {"no file name", dir / ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const store::WriteResult result = store::writeFileAtomically(c.target, std::string_view("data"));
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(dir.string()), std::string::npos) << result.error;
    }
    EXPECT_EQ(entriesIn(dir), 1u) << "only the folder that was there";
    EXPECT_TRUE(fs::is_directory(dir / "occupied" / "inside"));
}

TEST(AtomicFile, AReaderSeesEitherTheOldOrTheNewContent) {
    const fs::path file = testenv::freshDir("atomicread") / "output.mov";
    // Different letters and lengths expose any mixture: 200000 bytes of 'b', a new file cut short,
    // equals neither string.
    const std::string a(200000, 'a'), b(300000, 'b');
    ASSERT_TRUE(store::writeFileAtomically(file, std::string_view(a)));

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i) EXPECT_TRUE(store::writeFileAtomically(file, std::string_view(i % 2 ? a : b)));
        done = true;
    });
    int reads = 0;
    // The second condition guarantees one read even when the writer has finished before the loop
    // starts.
    while (!done || reads == 0) {
        const std::string seen = testenv::readFile(file);
        ++reads;
        ASSERT_TRUE(seen == a || seen == b) << "a reader saw " << seen.size() << " bytes";
    }
    writer.join();
    EXPECT_EQ(entriesIn(file.parent_path()), 1u);
}

}  // namespace
