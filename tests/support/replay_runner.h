#pragma once
// Runs the replay tool built beside the test program, as a user would from a shell, and keeps what
// it printed: a JSON object a line on standard output, its messages on standard error.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testenv {

struct ToolRun {
    int status = -1;  // the exit status; -1 when the tool did not exit by itself
    std::vector<nlohmann::json> lines;  // the JSON objects among the lines of standard output
    std::string out;                    // standard output as printed
    std::string err;
};

// Runs quorvex-replay with these arguments (each passed as one word) and waits for it to end.
ToolRun replay(const std::vector<std::string>& args);

}  // namespace testenv
