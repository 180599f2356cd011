/*
 * Checks the JSON helpers that stand between a reply's text and the code that uses it. Parsing
 * gives a document or nothing, and the field readers give a value only when the field exists with
 * a fitting type. Failure is an empty optional or a null pointer and not an exception, so lookups
 * can be tested step by step.
 */
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "platform/net/json.h"

namespace net {
namespace {

TEST(ParseJson, RefusesWhatIsNotOneWholeDocumentWithoutThrowing) {
    // Space around a document is accepted, a second document after it is not. The 100000 nested
    // arrays check that depth alone neither fails the parse nor exhausts the stack.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"a":[1,2,{"b":null}]})", true},
        {"  [1]  ", true},
        {"\"text\"", true},
        {"", false},
        {"{", false},
        {R"({"a":1} {"b":2})", false},
        {R"({"a":1,})", false},
        {"{'a':1}", false},
        {"NaN", false},
        {"{\"a\":\"\xff\"}", false},  // not UTF-8
        {std::string(100000, '['), false},
        {std::string(100000, '[') + std::string(100000, ']'), true},  // deep, but whole
    };
    // Shows only the first 40 characters on failure, as the longest input has 200000.
    for (const auto& [text, parses] : cases)
        EXPECT_EQ(parseJson(text).has_value(), parses) << text.substr(0, 40);
}

TEST(ParseJson, SizeLimitIsChecked) {
    // The text is 18 bytes long: a limit of 18 accepts it and 17 refuses it.
    const std::string text = R"({"a":"0123456789"})";
    EXPECT_TRUE(parseJson(text, text.size()));
    EXPECT_FALSE(parseJson(text, text.size() - 1));
}

TEST(JsonFields, WrongTypeOrMissingReadsAsNone) {
    const Json doc = *parseJson(R"({
        "s": "text", "b": true, "i": 42, "neg": -7, "f": 2.5, "whole": 3.0, "big": 18446744073709551615,
        "huge": 1e300, "n": null, "o": {"x": 1}, "a": [1, "two"]
    })");
    EXPECT_EQ(stringField(doc, "s"), "text");
    EXPECT_EQ(stringField(doc, "i"), std::nullopt);
    EXPECT_EQ(stringField(doc, "n"), std::nullopt);
    EXPECT_EQ(stringField(doc, "missing"), std::nullopt);

    EXPECT_EQ(boolField(doc, "b"), true);
    EXPECT_EQ(boolField(doc, "i"), std::nullopt);
    EXPECT_EQ(boolField(doc, "s"), std::nullopt);

    // A number counts as an integer by its value, so 3.0 reads as 3 while 2.5 is none. The value
    // of big is 2^64 - 1, too large for a signed 64-bit integer, and must read as none and not
    // wrap to -1.
    EXPECT_EQ(integerField(doc, "i"), 42);
    EXPECT_EQ(integerField(doc, "neg"), -7);
    EXPECT_EQ(integerField(doc, "whole"), 3);
    EXPECT_EQ(integerField(doc, "f"), std::nullopt);
    EXPECT_EQ(integerField(doc, "big"), std::nullopt);
    EXPECT_EQ(integerField(doc, "huge"), std::nullopt);
    EXPECT_EQ(integerField(doc, "s"), std::nullopt);
    EXPECT_EQ(integerField(doc, "b"), std::nullopt);

    EXPECT_EQ(numberField(doc, "f"), 2.5);
    EXPECT_EQ(numberField(doc, "i"), 42.0);
    EXPECT_EQ(numberField(doc, "s"), std::nullopt);
    EXPECT_EQ(numberField(doc, "b"), std::nullopt);

    EXPECT_NE(objectField(doc, "o"), nullptr);
    EXPECT_EQ(objectField(doc, "a"), nullptr);
    EXPECT_NE(arrayField(doc, "a"), nullptr);
    EXPECT_EQ(arrayField(doc, "o"), nullptr);

    // Reading through something that is not an object is none too, never an exception.
    const Json* array = arrayField(doc, "a");
    EXPECT_EQ(stringField(*array, "s"), std::nullopt);
    EXPECT_EQ(objectField(Json(5), "s"), nullptr);
    EXPECT_EQ(element(*array, 1)->get<std::string>(), "two");
    EXPECT_EQ(element(*array, 2), nullptr);
    EXPECT_EQ(element(doc, 0), nullptr);
    // Compares addresses: both calls must point at the same element inside the document, not at
    // equal copies.
    EXPECT_EQ(lastElement(*array), element(*array, 1));
    EXPECT_EQ(lastElement(Json::array()), nullptr);
}

}  // namespace
}  // namespace net
