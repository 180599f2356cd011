/*
 * Runs the replay binary from the test program's own directory through the shell, with both output
 * streams sent to files in a directory for this run, then reads them back and parses lines that
 * start with a brace.
 */
#include "replay_runner.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/test_env.h"

namespace testenv {

namespace {

namespace fs = std::filesystem;

// The word in single quotes for the shell, its own quotes escaped.
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    // Single quotes have no escape inside them, so a quote closes the word, adds an escaped quote
    // and opens it again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

ToolRun replay(const std::vector<std::string>& args) {
    static int runs = 0;
    const fs::path dir = freshDir(("replay-run" + std::to_string(++runs)).c_str());
    std::string cmd = shellQuoted((fs::read_symlink("/proc/self/exe").parent_path() / "quorvex-replay").string());
    for (const auto& a : args) cmd += " " + shellQuoted(a);
    cmd += " >" + shellQuoted((dir / "out").string()) + " 2>" + shellQuoted((dir / "err").string());
    ToolRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(dir / "out");
    std::istringstream out(r.out);
    for (std::string line; std::getline(out, line);)
        if (line.rfind('{', 0) == 0) r.lines.push_back(nlohmann::json::parse(line));
    r.err = readFile(dir / "err");
    return r;
}

}  // namespace testenv
