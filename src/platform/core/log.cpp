#include "platform/core/log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/xdg_dirs.h"

namespace qlog {

struct Capture::State {
    std::vector<std::string> lines;
};

namespace {

struct Sink {
    std::mutex mutex;
    std::optional<std::filesystem::path> file;  // unset = the default, resolved on first use
    std::FILE* stream = nullptr;
    bool openFailed = false;
    std::vector<Capture::State*> captures;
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

// Called with the mutex held.
std::FILE* stream(Sink& s) {
    if (s.stream != nullptr || s.openFailed) return s.stream;
    if (!s.file) s.file = xdg::stateDir() / "quorvex.log";
    if (s.file->empty()) return nullptr;
    std::error_code ec;
    std::filesystem::create_directories(s.file->parent_path(), ec);
    s.stream = std::fopen(s.file->c_str(), "a");
    if (s.stream == nullptr) {
        s.openFailed = true;
        std::fprintf(stderr, "log: cannot open %s; lines go to stderr only\n", s.file->c_str());
    }
    return s.stream;
}

}  // namespace

void line(std::string_view text) {
    const std::string out = stamp() + " " + std::string(text) + "\n";
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    std::fputs(out.c_str(), stderr);
    if (std::FILE* f = stream(s)) {
        std::fputs(out.c_str(), f);
        std::fflush(f);
    }
    for (Capture::State* c : s.captures) c->lines.emplace_back(text);
}

void setFile(const std::filesystem::path& file) {
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.stream != nullptr) std::fclose(s.stream);
    s.stream = nullptr;
    s.openFailed = false;
    s.file = file;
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
