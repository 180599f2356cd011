#include "platform/store/salvage_json.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace store {
namespace {

using nlohmann::json;

// Builds values as the parser goes; what is complete when an error stops it stays readable.
class Salvager final : public nlohmann::json_sax<json> {
public:
    bool null() override { return put(nullptr); }
    bool boolean(bool b) override { return put(b); }
    bool number_integer(number_integer_t n) override { return put(n); }
    bool number_unsigned(number_unsigned_t n) override { return put(n); }
    bool number_float(number_float_t d, const string_t&) override { return put(d); }
    bool string(string_t& s) override { return put(std::move(s)); }
    bool binary(binary_t& b) override { return put(json::binary(std::move(b))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& k) override {
        key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        errorAt_ = position;
        return false;
    }

    // The root object with what was complete; the open containers are closed, innermost first.
    json finish() {
        while (!open_.empty()) {
            Open o = std::move(open_.back());
            open_.pop_back();
            key_ = std::move(o.key);
            if (!keepsOpen(o.value, open_.empty())) continue;
            put(std::move(o.value));
        }
        return root_.is_object() ? std::move(root_) : json::object();
    }
    std::size_t errorAt() const { return errorAt_; }

private:
    struct Open {
        json value;
        std::string key;  // its place in the object around it
    };

    // An unfinished container counts when it is the records object itself, a list of entries (its
    // complete entries stand alone), or the type tag around such a list.
    static bool keepsOpen(const json& value, bool isRoot) {
        if (isRoot) return value.is_object();
        if (value.is_array()) return isEntryList(value);
        return value.is_object() && value.size() == 1 && value.contains("array") && value["array"].is_array();
    }

    bool open(json empty) {
        open_.push_back({std::move(empty), key_});
        return true;
    }
    bool close() {
        Open o = std::move(open_.back());
        open_.pop_back();
        key_ = std::move(o.key);
        return put(std::move(o.value));
    }
    bool put(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return true;
        }
        json& into = open_.back().value;
        if (into.is_array()) into.push_back(std::move(value));
        else into.emplace(key_, std::move(value));  // a repeated key: the first one counts
        return true;
    }

    std::vector<Open> open_;
    std::string key_;
    json root_;
    std::size_t errorAt_ = std::string::npos;
};

}  // namespace

bool isEntryList(const json& items) {
    if (!items.is_array()) return false;
    for (const json& item : items)
        if (!item.is_object() || item.size() != 1 || !item.contains("dict")) return false;
    return true;
}

json salvageRecords(std::string_view text) {
    json records = json::object();
    std::string buffer(text);
    // The records file starts each record on a line of its own, indented by one blank: reading can go
    // on there, with the line feed before it turned into the "{" of a records object.
    constexpr std::string_view kRecordStart = "\n \"";
    std::size_t from = 0;
    for (;;) {
        Salvager salvager;
        const auto begin = buffer.begin() + static_cast<std::ptrdiff_t>(from);
        const bool whole = json::sax_parse(begin, buffer.end(), &salvager, json::input_format_t::json, true);
        json complete = salvager.finish();
        for (auto& [key, value] : complete.items()) records.emplace(key, std::move(value));
        if (whole || salvager.errorAt() == std::string::npos) break;
        const std::size_t next = buffer.find(kRecordStart, from + std::max<std::size_t>(salvager.errorAt(), 1));
        if (next == std::string::npos) break;
        buffer[next] = '{';
        from = next;
    }
    return records;
}

}  // namespace store
