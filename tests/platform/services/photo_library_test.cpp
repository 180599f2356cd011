/*
 * Checks that FolderPhotoLibrary stores photos as files in album folders below one root, keeps
 * album titles inside that root and reports when it cannot write. The library answers through
 * callbacks, so save and create wrap each call in a promise and wait for its future, which turns
 * it into a plain function for the tests. An album has to be created before a photo can be saved
 * into it. Results are compared both with what the library says and with what lies on disk.
 */
#include <future>
#include <gtest/gtest.h>

#include "platform/services/photo_library.h"
#include "support/test_env.h"

namespace services {
namespace {

// Works whether the callback comes before the call returns or later from another thread. It uses
// EXPECT because ASSERT can only stand in a function that returns void.
template <typename T>
T wait(std::future<T>& f) {
    EXPECT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return f.get();
}

// The promise lives on this stack frame and the callback holds a reference to it, so the function
// may not return before the callback has run. Calling back twice would make set_value throw.
SavedPhoto save(PhotoLibrary& lib, const std::string& album, std::vector<unsigned char> bytes) {
    std::promise<SavedPhoto> p;
    auto f = p.get_future();
    lib.saveJpeg(album, std::move(bytes), [&p](SavedPhoto s) { p.set_value(s); });
    return wait(f);
}

bool create(PhotoLibrary& lib, const std::string& title) {
    std::promise<bool> p;
    auto f = p.get_future();
    lib.createAlbum(title, [&p](bool ok) { p.set_value(ok); });
    return wait(f);
}

TEST(FolderPhotoLibrary, SavesIntoTheAlbumUnderUniqueNamesOnceItExists) {
    const auto root = testenv::freshDir("pictures");
    FolderPhotoLibrary lib(root);
    EXPECT_EQ(lib.access(), PhotoAccess::authorized);

    // Saving into an album that is not there fails with an error naming it; the check after it
    // shows that the failed save did not create the folder either.
    SavedPhoto noAlbum = save(lib, "Quorvex", {1, 2, 3});
    EXPECT_FALSE(noAlbum.ok);
    EXPECT_NE(noAlbum.error.find("Quorvex"), std::string::npos);

    EXPECT_FALSE(lib.albumExists("Quorvex"));
    ASSERT_TRUE(create(lib, "Quorvex"));
    EXPECT_TRUE(lib.albumExists("Quorvex"));

    SavedPhoto a = save(lib, "Quorvex", {0xFF, 0xD8, 1});
    // Follows the first save immediately, so a file name made from the time alone could repeat and
    // overwrite the first photo.
    SavedPhoto b = save(lib, "Quorvex", {0xFF, 0xD8, 2});
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_NE(a.file, b.file);
    EXPECT_EQ(a.file.parent_path(), root / "Quorvex");
    EXPECT_EQ(std::filesystem::file_size(a.file), 3u);
    size_t files = 0;
    // Looks at the folder itself: two photos and nothing else, so a temporary name used while
    // writing must be gone by the time the callback comes.
    for (const auto& e : std::filesystem::directory_iterator(root / "Quorvex")) {
        EXPECT_EQ(e.path().extension(), ".jpg") << "left-over temporary file " << e.path();
        ++files;
    }
    EXPECT_EQ(files, 2u);
}

TEST(FolderPhotoLibrary, AlbumTitlesCannotLeaveThePicturesFolder) {
    FolderPhotoLibrary lib(testenv::freshDir("pictures2"));
    // The empty title and "." mean the root itself, ".." its parent, and the last two contain a
    // separator.
    for (const char* title : {"", ".", "..", "../escape", "a/b"}) {
        EXPECT_FALSE(create(lib, title)) << title;
        // Some of these titles lead to folders that do exist, so the title has to be refused
        // before the disk is asked.
        EXPECT_FALSE(lib.albumExists(title)) << title;
    }
    // The place beside the library's root where "../escape" would have ended up.
    EXPECT_FALSE(std::filesystem::exists(testenv::root() / "fresh" / "escape"));
}

TEST(FolderPhotoLibrary, AccessIsDeniedWhereNothingCanBeWritten) {
    // The kernel lets nobody create folders in /proc, so this is denied even when the tests run as
    // root.
    FolderPhotoLibrary lib("/proc/no-such-folder/Pictures");
    EXPECT_EQ(lib.access(), PhotoAccess::denied);
    std::promise<PhotoAccess> p;
    auto f = p.get_future();
    lib.requestAccess([&p](PhotoAccess a) { p.set_value(a); });
    EXPECT_EQ(wait(f), PhotoAccess::denied);
}

}  // namespace
}  // namespace services
