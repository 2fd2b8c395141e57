// The safe JSON reading every content and profile reader goes through.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/Json.h"
#include "tests/TempDir.h"

using nlohmann::json;

// Each row is parsed on its own, and the returned flag and the message are checked together. The
// expected message is only a prefix, so the library's own wording after the position may differ.
TEST(Json, ParseNeverThrowsAndSaysWhereTheTextBreaks) {
    struct Case {
        const char* text;
        const char* why;  // empty: parses
    };
    // Byte positions count from 1 and name the byte where parsing stopped. In the 1, 2 row the
    // closing parenthesis is the 13th byte. The lone brace is one byte long, so its error is at
    // byte 2, just past the end, and an empty text already fails at byte 1.
    const Case cases[] = {
        {R"({"coin": 5})", ""},
        {R"({"coin": 1e309})", "not valid JSON (number overflow parsing '1e309')"},
        {R"([-1e400])", "not valid JSON (number overflow"},
        {"{", "not valid JSON (byte 2: syntax error"},
        {R"({"a": [1, 2,)", "not valid JSON (byte 13: "},
        {"", "not valid JSON (byte 1: "},
        {"\xff", "not valid JSON (byte 1: "},
    };
    for (const Case& c : cases) {
        json doc;
        std::string why;
        const bool ok = eng::ParseJson(c.text, doc, &why);
        EXPECT_EQ(ok, *c.why == '\0') << c.text;
        // Searching backwards from index 0 can match only at the start, which makes this a
        // starts-with test.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.text << " -> " << why;
    }
}

TEST(Json, GuardTurnsAnyLibraryExceptionIntoAMessage) {
    const json doc = json::parse(R"({"name": 5, "list": [1]})");
    std::string why;
    // Asking a number for a string throws inside the lambda. The exact match below also shows that
    // the library's bracketed exception id is not part of the message.
    EXPECT_FALSE(eng::GuardJson([&] { return doc["name"].get<std::string>().empty(); }, &why));
    EXPECT_EQ(why, "type must be string, but is number");
    // The list holds one element, so the checked access at index 3 throws before the comparison
    // runs.
    EXPECT_FALSE(eng::GuardJson([&] { return doc.at("list").at(3) == 1; }, &why));
    EXPECT_NE(why.find("out of range"), std::string::npos) << why;
    why = "the reader's own";
    EXPECT_FALSE(eng::GuardJson([&] { return false; }, &why));
    EXPECT_EQ(why, "the reader's own") << "a plain false keeps the reader's message";
    EXPECT_TRUE(eng::GuardJson([&] { return doc.at("list").size() == 1; }, &why));
}

TEST(Json, TypedReadsCheckTypeAndBounds) {
    const json doc = json::parse(R"({"i": 7, "big": 99999999999, "u": 18446744073709551615, "f": 2.5, "neg": -3,
                                     "b": true, "s": "x", "n": null})");
    int i = -1;
    EXPECT_TRUE(eng::JsonInt(doc["i"], i));
    EXPECT_EQ(i, 7);
    // 99999999999 and 18446744073709551615 are integers too large for a 32-bit int, 2.5 is not an
    // integer, and the rest are not numbers.
    for (const char* k : {"big", "u", "f", "b", "s", "n"}) {
        i = -1;
        EXPECT_FALSE(eng::JsonInt(doc[k], i)) << k;
        EXPECT_EQ(i, -1) << "unchanged on failure: " << k;
    }
    // -3 lies below the lower bound 0. The next call passes with -3 as the bound, so the lower
    // bound is inclusive.
    EXPECT_FALSE(eng::JsonInt(doc["neg"], i, 0, 10));
    EXPECT_TRUE(eng::JsonInt(doc["neg"], i, -3, 10));
    float f = 0;
    EXPECT_TRUE(eng::JsonFloat(doc["f"], f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_TRUE(eng::JsonFloat(doc["i"], f)) << "an integer is a number";
    EXPECT_FALSE(eng::JsonFloat(doc["f"], f, 0, 2));
    EXPECT_FALSE(eng::JsonFloat(doc["s"], f));
    bool b = false;
    EXPECT_TRUE(eng::JsonBool(doc["b"], b) && b);
    EXPECT_FALSE(eng::JsonBool(doc["i"], b));
    std::string s;
    EXPECT_TRUE(eng::JsonString(doc["s"], s) && s == "x");
    EXPECT_FALSE(eng::JsonString(doc["n"], s));
}

TEST(Json, ReadFileNamesTheFile) {
    testutil::TempDir dir("json");
    const std::string path = dir / "a.json";
    json doc;
    std::string err;
    EXPECT_FALSE(eng::ReadJsonFile(path, doc, err));
    EXPECT_EQ(err, path + ": cannot be read (No such file or directory)");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read. It is 6 bytes long, hence the error at byte 7.
    std::ofstream(path) << R"({"a": )";
    EXPECT_FALSE(eng::ReadJsonFile(path, doc, err));
    EXPECT_EQ(err.rfind(path + ": not valid JSON (byte 7: ", 0), 0u) << err;
    std::ofstream(path, std::ios::trunc) << R"({"a": 1})";
    EXPECT_TRUE(eng::ReadJsonFile(path, doc, err));
    EXPECT_EQ(doc["a"], 1);
}
