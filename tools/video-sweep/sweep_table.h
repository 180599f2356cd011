#pragma once
// The sweep's table: a row per clip and tracker (truth, result or refusal, error), and a summary
// per tracker (within 2 %, refused, shown wrong, worst and median error of the shown results).
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace sweep {

inline constexpr double kWithinPercent = 2;

struct Row {
    std::string clip;
    std::string tracker;
    double truth = 0;                 // pixels per second
    std::optional<double> measured;   // pixels per second, when a speed was shown
    std::string refusal;              // why none was, when none was

    std::optional<double> errorPercent() const;
    bool shownWrong() const;  // a speed shown that is more than 2 % off
};

void printRow(std::FILE* out, const Row& row);
void printHeader(std::FILE* out);

struct Summary {
    std::string tracker;
    int runs = 0, within = 0, refused = 0, wrong = 0;
    double worst = 0;         // the shown error of the largest size, percent, signed
    double medianAbs = 0;     // of the shown results' |error|, percent
};

// One summary per tracker, in the order they first appear.
std::vector<Summary> summarise(const std::vector<Row>& rows);
void printSummary(std::FILE* out, const std::vector<Summary>& summaries);

}  // namespace sweep
