/*
 * Judges each tracker result against the clip's true speed, prints it as a row, and condenses the
 * rows into one summary per tracker. The sign and size of an error come from errorPercent, which
 * the row printer, the wrong/within verdict and summarise all use, so table and summary agree. A
 * refusal has no error and is counted apart from the shown results.
 */
#include "sweep_table.h"

#include <algorithm>
#include <cmath>

namespace sweep {

// Signed: a truth of 1800 and a result of 1845 give 45 / 1800 * 100 = +2.5, and a result below the
// truth gives a negative value.
std::optional<double> Row::errorPercent() const {
    if (!measured) return std::nullopt;
    return (*measured - truth) / truth * 100;
}

bool Row::shownWrong() const {
    const auto e = errorPercent();
    // Negating the comparison makes a NaN error count as wrong, where a plain > would let it pass.
    // Exactly 2 % is still within.
    return e && !(std::abs(*e) <= kWithinPercent);
}

void printHeader(std::FILE* out) {
    std::fprintf(out, "%-44s %-7s %8s %10s %8s  %s\n", "clip", "tracker", "truth", "result", "error %", "refusal");
}

void printRow(std::FILE* out, const Row& r) {
    if (const auto e = r.errorPercent())
        std::fprintf(out, "%-44s %-7s %8.1f %10.1f %+8.2f%s\n", r.clip.c_str(), r.tracker.c_str(), r.truth, *r.measured,
                     *e, r.shownWrong() ? "  WRONG" : "");
    else
        std::fprintf(out, "%-44s %-7s %8.1f %10s %8s  %s\n", r.clip.c_str(), r.tracker.c_str(), r.truth, "refused", "-",
                     r.refusal.c_str());
    // Flushed per row, so finished rows are visible even when the output is a file or pipe.
    std::fflush(out);
}

std::vector<Summary> summarise(const std::vector<Row>& rows) {
    std::vector<Summary> out;
    // Runs parallel to out: errors[i] holds the absolute errors of out[i], so both must grow
    // together.
    std::vector<std::vector<double>> errors;
    for (const Row& r : rows) {
        auto it = std::find_if(out.begin(), out.end(), [&](const Summary& s) { return s.tracker == r.tracker; });
        if (it == out.end()) {
            out.push_back({.tracker = r.tracker});
            errors.emplace_back();
            it = out.end() - 1;
        }
        // Taken only after the push_back above, which may move the elements.
        Summary& s = *it;
        std::vector<double>& e = errors[size_t(it - out.begin())];
        ++s.runs;
        const auto error = r.errorPercent();
        if (!error) {
            ++s.refused;
            continue;
        }
        e.push_back(std::abs(*error));
        if (r.shownWrong()) ++s.wrong;
        else ++s.within;
        if (std::abs(*error) > std::abs(s.worst)) s.worst = *error;
    }
    for (size_t i = 0; i < out.size(); ++i) {
        std::vector<double>& e = errors[i];
        if (e.empty()) continue;
        std::sort(e.begin(), e.end());
        const size_t n = e.size();
        // Four sorted values give the mean of e[1] and e[2], five give e[2].
        out[i].medianAbs = n % 2 ? e[n / 2] : (e[n / 2 - 1] + e[n / 2]) / 2;
    }
    return out;
}

void printSummary(std::FILE* out, const std::vector<Summary>& summaries) {
    std::fprintf(out, "\n%-7s %5s %9s %8s %12s %10s %13s\n", "tracker", "runs", "within 2%", "refused", "shown wrong",
                 "worst %", "median |e| %");
    for (const Summary& s : summaries)
        std::fprintf(out, "%-7s %5d %9d %8d %12d %+10.2f %13.2f\n", s.tracker.c_str(), s.runs, s.within, s.refused,
                     s.wrong, s.worst, s.medianAbs);
}

}  // namespace sweep
