#pragma once
// Free-form debug lines: written to stderr and to the log file in the state folder.
// Nothing here reaches the user.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qlog {

// Writes one line, stamped with the wall-clock time. Safe from any thread.
void line(std::string_view text);

// Where lines are appended; by default "<state folder>/quorvex.log". An empty path writes no file.
void setFile(const std::filesystem::path& file);
std::filesystem::path file();

// Collects the lines written while it lives (for tests); lines still go to stderr.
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
