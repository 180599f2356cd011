#pragma once
// Free-form debug lines: written to stderr and to the log file in the state folder.
// Nothing here reaches the user.
//
// What reaches the log is bounded whatever a peer makes the program say: a line already written
// in the last kRepeatWindow seconds is counted instead of written again (the count follows as one
// line once the window is over), and the file is kept under its size: past it, the file becomes
// "<name>.1", replacing the older one, and a new file is begun.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qlog {

inline constexpr double kRepeatWindow = 10;                  // seconds
inline constexpr std::uintmax_t kMaxFileBytes = 2 << 20;  // the file and its older part each

// Writes one line, stamped with the wall-clock time. Safe from any thread.
void line(std::string_view text);

// Where lines are appended; by default "<state folder>/quorvex.log". An empty path writes no file.
// Lines counted for the earlier file are said there first; the new file starts afresh.
void setFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxFileBytes);
std::filesystem::path file();

// Collects the lines written while it lives (for tests), each one, repeated or not; lines still
// go to stderr.
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() const;                       // all lines, newline-separated
    bool contains(std::string_view fragment) const;

    struct State;  // defined where the lines are written

private:
    State* state_;
};

}  // namespace qlog
