/*
 * Exercises the JSON layer: parse_value turns text into a Value tree or an error whose message
 * ends with a line and column, and to_pretty and append_json_string write values back out. Reader
 * works at token level through skip_value, read_number and finish. utf8::valid checks raw byte
 * sequences. Parsing and writing meet in round-trip checks, where number text that is read in must
 * come back out unchanged. The tests also pin the nesting limit that parse_value and
 * Reader::skip_value share.
 */
#include <gtest/gtest.h>

#include "quillmere/core/json_text.h"
#include "quillmere/core/utf8.h"

#include <string>

#include "json/json_value.h"
#include "json/reader.h"
#include "json/writer.h"

namespace quillmere::json {
namespace {

// Returns depth opening characters followed by depth closing ones, so nested(3, '[', ']') gives
// "[[[]]]". This is the shortest input that reaches a given nesting depth.
std::string nested(std::size_t depth, char open, char close) {
  return std::string(depth, open) + std::string(depth, close);
}

// An object keeps one entry per key and iterates in key order. Of the two "b" members the later
// value 2 is kept, and "a" comes first although it is written second.
TEST(JsonParseValue, ObjectsAreKeySortedAndRepeatedKeysKeepTheLaterValue) {
  auto v = parse_value(R"({"b": 1, "a": [true, null, "x"], "b": 2})");
  ASSERT_TRUE(v.has_value()) << v.error().message;
  const Value::Object* obj = v->as_object();
  ASSERT_NE(obj, nullptr);
  ASSERT_EQ(obj->size(), 2u);
  EXPECT_EQ(obj->begin()->first, "a");
  // A number compares as a Number holding its source text "2", not as a numeric value.
  EXPECT_EQ(obj->at("b"), Value{Value::Number{"2"}});
  const Value::Array* arr = obj->at("a").as_array();
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ((*arr)[0], Value{true});
  EXPECT_EQ((*arr)[1], Value{nullptr});
  EXPECT_EQ((*arr)[2], Value{std::string("x")});
}

// Numbers are held as their source text. Values past 64-bit range, digits beyond double precision,
// negative zero and exponent spelling all survive the parse and the pretty-print unchanged.
TEST(JsonParseValue, NumbersKeepTheirSourceText) {
  for (std::string text : {"0", "-0", "18446744073709551616", "123456789012345678901234567890",
                           "1.000000000000000000001", "1E5", "-2.5e-3", "0.1"}) {
    auto v = parse_value(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_EQ(*v, Value{Value::Number{text}}) << text;
    EXPECT_EQ(to_pretty(*v), text);
  }
}

TEST(JsonParseValue, StringEscapesAreDecoded) {
  auto v = parse_value(R"("a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v.has_value()) << v.error().message;
  EXPECT_EQ(*v->as_string(), "a\"b\\c/d\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

// Columns count from 1 at the offending character, as with "{} x" at column 4. An EOF error
// reports how many characters were consumed instead, so empty input gives column 0 and three
// spaces give column 3.
TEST(JsonParseValue, ErrorsCarryLineAndColumn) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\n  \"a\" 1}", "expected `:` at line 2 column 7"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected value at line 1 column 1"},
      {"x", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 1"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 2"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 2"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
  };
  // Each input must fail, and its message must match exactly, including the position.
  for (const Case& c : cases) {
    auto v = parse_value(c.text);
    ASSERT_FALSE(v.has_value()) << c.text;
    EXPECT_EQ(v.error().message, c.message) << c.text;
  }
}

// Exactly 127 nested arrays parse. The error points at column 128, the first bracket past the
// limit.
TEST(JsonParseValue, NestingIsLimitedTo127Levels) {
  EXPECT_TRUE(parse_value(nested(127, '[', ']')).has_value());
  auto deep = parse_value(nested(128, '[', ']'));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 128");

  // 128 objects nested through "a" keys must also fail, so the limit counts objects as well as
  // arrays.
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(parse_value(objects).has_value());

  // A bomb far deeper than the limit fails fast instead of overflowing.
  auto bomb = parse_value(std::string(1'000'000, '['));
  // The position is again column 128. The parser stops at the first bracket beyond the limit
  // instead of scanning the rest of the million characters.
  ASSERT_FALSE(bomb.has_value());
  EXPECT_EQ(bomb.error().message, "recursion limit exceeded at line 1 column 128");
}

// skip_value walks one value without building a tree, yet reports the same syntax errors and depth
// limit as parse_value. finish then accepts the trailing space.
TEST(JsonReader, SkipValueChecksWellFormednessAndDepth) {
  Reader ok(R"({"a": [1, {"b": "c"}], "d": null} )");
  EXPECT_TRUE(ok.skip_value().has_value());
  EXPECT_TRUE(ok.finish().has_value());

  Reader bad(R"({"a": [1, {"b" "c"}]})");
  auto r = bad.skip_value();
  ASSERT_FALSE(r.has_value());
  // Column 16 is the opening quote of "c", where the colon was expected.
  EXPECT_EQ(r.error().message, "expected `:` at line 1 column 16");

  // Text 200 levels deep still fails at the 128th bracket.
  const std::string deep_text = nested(200, '[', ']');
  Reader deep(deep_text);
  auto d = deep.skip_value();
  ASSERT_FALSE(d.has_value());
  EXPECT_EQ(d.error().message, "recursion limit exceeded at line 1 column 128");
}

// read_number classifies a number by the type that holds it exactly. Integers up to
// 18446744073709551615 are Unsigned, and one more becomes Float. Negative integers, "-0" included,
// are Negative until they pass the signed 64-bit minimum. Any fraction or exponent makes the
// number Float.
TEST(JsonReader, NumbersAreClassified) {
  struct Case {
    std::string text;
    NumberToken::Class cls;
  };
  const Case cases[] = {
      {"0", NumberToken::Class::Unsigned},
      {"18446744073709551615", NumberToken::Class::Unsigned},
      {"18446744073709551616", NumberToken::Class::Float},
      {"-1", NumberToken::Class::Negative},
      {"-0", NumberToken::Class::Negative},
      {"-9223372036854775809", NumberToken::Class::Float},
      {"1.0", NumberToken::Class::Float},
      {"1e2", NumberToken::Class::Float},
  };
  for (const Case& c : cases) {
    Reader r(c.text);
    auto n = r.read_number();
    ASSERT_TRUE(n.has_value()) << c.text;
    EXPECT_EQ(n->cls, c.cls) << c.text;
    // The token keeps its text verbatim whatever its class.
    EXPECT_EQ(n->text, c.text);
  }
}

TEST(JsonWriter, PrettyFormUsesTwoSpacesAndSortedKeys) {
  auto v = parse_value(R"({"z": {}, "a": [], "m": [1, {"k": "v\u0001\"/é"}], "b": false})");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(to_pretty(*v),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": false,\n"
            "  \"m\": [\n"
            "    1,\n"
            "    {\n"
            "      \"k\": \"v\\u0001\\\"/\xC3\xA9\"\n"
            "    }\n"
            "  ],\n"
            "  \"z\": {}\n"
            "}");
}

TEST(JsonWriter, StringEscapes) {
  std::string out;
  append_json_string(out, std::string("\"\\\b\t\n\f\r\x1f\x7f/", 10));
  EXPECT_EQ(out, "\"\\\"\\\\\\b\\t\\n\\f\\r\\u001f\x7f/\"");
}

TEST(JsonUtf8, Validation) {
  EXPECT_TRUE(utf8::valid("plain \xC3\xA9 \xF0\x9F\x98\x80"));
  EXPECT_FALSE(utf8::valid("\xC0\xAF"));          // overlong
  EXPECT_FALSE(utf8::valid("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(utf8::valid("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(utf8::valid("\xE2\x82"));          // truncated
}

}  // namespace
}  // namespace quillmere::json
