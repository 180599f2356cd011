#pragma once
// A stored value: the types a record may hold, kept apart (a float stays a float, a text a text,
// an integer an integer), with readers that convert the way the program's records expect.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace store {

struct Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Bytes = std::vector<uint8_t>;
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

struct Value {
    using Storage = std::variant<bool, int64_t, float, double, std::string, Bytes, Date, Array, Dictionary>;
    Storage storage;

    Value() : storage(int64_t{0}) {}
    Value(bool b) : storage(b) {}
    Value(int i) : storage(int64_t{i}) {}
    Value(int64_t i) : storage(i) {}
    Value(float f) : storage(f) {}
    Value(double d) : storage(d) {}
    Value(const char* s) : storage(std::string(s)) {}
    Value(std::string s) : storage(std::move(s)) {}
    Value(Bytes b) : storage(std::move(b)) {}
    Value(Date d) : storage(d) {}
    Value(Array a) : storage(std::move(a)) {}
    Value(Dictionary d) : storage(std::move(d)) {}

    template <typename T> bool is() const { return std::holds_alternative<T>(storage); }
    template <typename T> const T* get() const { return std::get_if<T>(&storage); }

    // Readers: a number converts; a text reads its leading number ("12.5 m" -> 12.5, "abc" -> 0);
    // a bool reads 0/1; anything else reads 0, false or empty.
    int64_t toInteger() const;
    double toDouble() const;
    float toFloat() const;
    bool toBool() const;        // a text reads true when its leading number is non-zero or it starts with Y/y/T/t
    std::optional<std::string> toString() const;  // a text, or a number written as text; else none

    bool operator==(const Value& other) const;
};

}  // namespace store
