/*
 * Writes debug lines to stderr and a size-limited file, folding repeats of a line into a count.
 * One process-wide Sink holds the state, and line() keeps its mutex from start to end, so lines
 * from several threads come out whole. line() hands the text to the live captures, ends the
 * windows that are over, then either counts a repeat or calls write(), which opens the file on
 * first use and rotates it when full. Failures to open go straight to stderr, since calling line()
 * there would lock the mutex twice.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/xdg_dirs.h"

namespace qlog {

struct Capture::State {
    std::vector<std::string> lines;
};

namespace {

// Lines remembered at most: past it the oldest one's window ends early.
constexpr size_t kMaxRemembered = 256;

// A line written lately, and how often it came again since.
struct Recent {
    double since = 0;
    long repeats = 0;
};

struct Sink {
    std::mutex mutex;
    std::optional<std::filesystem::path> file;  // unset = the default, resolved on first use
    std::uintmax_t maxBytes = kMaxFileBytes;
    std::FILE* stream = nullptr;
    std::uintmax_t written = 0;  // bytes in the file now
    bool openFailed = false;
    std::vector<Capture::State*> captures;
    std::unordered_map<std::string, Recent> recent;
    // Holds the same keys as `recent`, each once; endWindows relies on that when it uses its
    // lookup unchecked. All windows are equally long, so the front one is also the first to end.
    std::deque<std::string> order;  // the keys of `recent`, oldest first
};

Sink& sink() {
    static Sink s;
    return s;
}

std::string stamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    const size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The functions below are called with the mutex held.

std::FILE* stream(Sink& s) {
    // A failed open is not tried again until setFile clears the flag, so the warning comes out
    // once.
    if (s.stream != nullptr || s.openFailed) return s.stream;
    if (!s.file) s.file = xdg::stateDir() / "quorvex.log";
    if (s.file->empty()) return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(s.file->parent_path(), ec);
    s.stream = std::fopen(s.file->c_str(), "a");
    if (s.stream == nullptr) {
        s.openFailed = true;
        std::fprintf(stderr, "log: cannot open %s; lines go to stderr only\n", s.file->c_str());
        return nullptr;
    }
    const auto size = std::filesystem::file_size(*s.file, ec);
    s.written = ec ? 0 : size;
    return s.stream;
}

// The file so far becomes "<name>.1"; when it cannot be moved, it is begun again.
void rotate(Sink& s) {
    std::fclose(s.stream);
    s.stream = nullptr;
    std::error_code ec;
    std::filesystem::rename(*s.file, std::filesystem::path(s.file->string() + ".1"), ec);
    // After a move the name is free and "a" creates the file; after a failed move "w" empties it.
    // Either way `written` starts at 0.
    s.stream = std::fopen(s.file->c_str(), ec ? "w" : "a");
    s.written = 0;
    if (s.stream == nullptr) {
        s.openFailed = true;
        std::fprintf(stderr, "log: cannot begin %s again; lines go to stderr only\n", s.file->c_str());
    }
}

void write(Sink& s, std::string_view text) {
    const std::string out = stamp() + " " + std::string(text) + "\n";
    std::fputs(out.c_str(), stderr);
    std::FILE* f = stream(s);
    if (f == nullptr) return;
    // An empty file takes even a line longer than maxBytes. With maxBytes 100, 90 bytes written
    // and a 20-byte line, 110 is over, so the line begins the new file.
    if (s.written > 0 && s.written + out.size() > s.maxBytes) {
        rotate(s);
        if ((f = s.stream) == nullptr) return;
    }
    std::fputs(out.c_str(), f);
    std::fflush(f);
    s.written += out.size();
}

// Ends the windows that are over (all of them with `all`), saying how often each line came again.
void endWindows(Sink& s, double now, bool all) {
    while (!s.order.empty()) {
        const auto it = s.recent.find(s.order.front());
        if (!all && now - it->second.since < kRepeatWindow && s.recent.size() <= kMaxRemembered) return;
        if (it->second.repeats > 0) {
            // Rounded to whole seconds and capped at the window: 3.6 s gives 4, 25 s gives 10.
            const auto within = static_cast<long>(std::min(now - it->second.since, kRepeatWindow) + 0.5);
            write(s, "(" + std::to_string(it->second.repeats) + " more times within " + std::to_string(within) +
                         " s: " + it->first + ")");
        }
        s.recent.erase(it);
        s.order.pop_front();
    }
}

}  // namespace

void line(std::string_view text) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    for (Capture::State* c : s.captures) c->lines.emplace_back(text);
    const double now = monotonicSeconds();
    // A window that is over must end before the lookup, or this text would be counted in it
    // instead of written again.
    endWindows(s, now, false);
    std::string key(text);
    if (const auto it = s.recent.find(key); it != s.recent.end()) {
        // `since` stays as it was, so steady repeats cannot stretch the window.
        ++it->second.repeats;
        return;
    }
    write(s, text);
    s.recent.emplace(key, Recent{now, 0});
    s.order.push_back(std::move(key));
    endWindows(s, now, false);  // over the limit: the oldest window ends now
}

void setFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    endWindows(s, monotonicSeconds(), true);
    if (s.stream != nullptr) std::fclose(s.stream);
    s.stream = nullptr;
    s.openFailed = false;
    s.file = file;
    s.maxBytes = maxBytes;
    s.written = 0;
}

std::filesystem::path file() {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    return s.file.value_or(xdg::stateDir() / "quorvex.log");
}

Capture::Capture() : state_(new State) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    s.captures.push_back(state_);
}

Capture::~Capture() {
    Sink& s = sink();
    {
        std::lock_guard lock(s.mutex);
        // Taken off the list under the mutex before the delete, so no line() call can reach the
        // state afterwards.
        std::erase(s.captures, state_);
    }
    delete state_;
}

std::string Capture::text() const {
    std::lock_guard lock(sink().mutex);
    std::string all;
    for (const auto& l : state_->lines) all += l + "\n";
    return all;
}

bool Capture::contains(std::string_view fragment) const {
    std::lock_guard lock(sink().mutex);
    for (const auto& l : state_->lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace qlog
