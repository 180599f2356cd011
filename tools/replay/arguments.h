#pragma once
// Reading the replay commands' values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kit/distance_range.h"

namespace replay {

// A whole text that is a finite number.
inline bool readNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// The place of `value` in `table`, or -1.
inline int indexOf(const std::string& value, std::initializer_list<const char*> table) {
    int i = 0;
    for (const char* entry : table) {
        if (value == entry) return i;
        ++i;
    }
    return -1;
}

// The movie every command reads and how it was filmed: --movie, --distance (metres) and --hfov
// (degrees). Takes the value of `name`, one of those three; false with *error set when the value
// is not usable.
struct MovieArguments {
    std::string movie;
    double distance = 0;
    double hfov = 0;

    bool read(const std::string& name, const std::string& value, std::string* error) {
        auto fail = [&](std::string why) {
            *error = std::move(why);
            return false;
        };
        if (name == "--movie") {
            if (value.empty()) return fail("--movie needs a file");
            movie = value;
        } else if (name == "--distance") {
            if (!readNumber(value, distance) || !kit::isUsableDistance(distance))
                return fail("--distance must be a number of metres above 0 and at most 10000, not \"" + value + "\"");
        } else if (!readNumber(value, hfov) || hfov <= 0 || hfov >= 180) {
            return fail("--hfov must be a view angle in degrees between 0 and 180, not \"" + value + "\"");
        }
        return true;
    }
};

// The sweeps' shared options: --group NAME (one of `groupNames`, again for more), --match TEXT (only
// the cases whose name holds it) and --keep FOLDER (where the clips are written and kept).
struct SweepArguments {
    std::vector<std::string> groups;
    std::string match;
    std::optional<std::string> keep;

    // Takes args[i] and its value (moving i on to it) when it is one of them; false when it is
    // not, or its value is missing or not a group.
    bool read(const std::vector<std::string>& args, size_t& i, const std::vector<std::string>& groupNames) {
        const std::string& a = args[i];
        if ((a != "--group" && a != "--match" && a != "--keep") || i + 1 >= args.size()) return false;
        const std::string& v = args[++i];
        if (a == "--group") {
            if (std::find(groupNames.begin(), groupNames.end(), v) == groupNames.end()) return false;
            groups.push_back(v);
        } else if (a == "--match") {
            match = v;
        } else {
            keep = v;
        }
        return true;
    }
};

}  // namespace replay
