#pragma once
// The photo album every mode saves its stamped snapshots to.

namespace kit {

inline constexpr const char* kAlbumTitle = "Quorvex";

// What the modes say when the album cannot be written (the album is a folder here).
inline constexpr const char* kAlbumDeniedTitle = "Access to the album folder denied";
inline constexpr const char* kAlbumDeniedMessage =
    "Quorvex is not allowed to use its album folder (Quorvex in your Pictures folder). \nMake the Pictures folder "
    "writable for your user, or create the folder Quorvex in it, writable for you";

}  // namespace kit
