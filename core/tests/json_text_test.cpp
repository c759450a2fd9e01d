/*
 * Checks the JSON text writers: float text that reads back to the same double, decimal text that
 * never uses an exponent, string escaping, compact output of a JsonValue tree, and the
 * pretty-printing field helpers. The pretty helpers share one has_member flag per open container,
 * which decides whether a comma goes before the next member and how the closing bracket is laid
 * out.
 */
#include "quillmere/core/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "json/pretty.h"

namespace quillmere {
namespace {

// The cases mark the cut-offs: plain notation from 1e-5 up to 1234567890123456.0, and exponent
// form at 1e-6 and below or 1e16 and above. Exponents carry "-" or "+" with no padding, and whole
// plain values keep ".0".
TEST(FloatText, Table) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5.0, "5.0"},
      {-5.0, "-5.0"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {123.25, "123.25"},
      {0.001, "0.001"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-5, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1e-6"},
      {0.0000012345, "1.2345e-6"},
      {0.00000015, "1.5e-7"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e+16"},
      {1e20, "1e+20"},
      {2.5e300, "2.5e+300"},
      {123456789012345678.0, "1.2345678901234568e+17"},
      {9007199254740992.0, "9007199254740992.0"},
      // Not representable: reads as its nearest double, 2^53.
      {9007199254740993.0, "9007199254740992.0"},
      {5e-324, "5e-324"},
      {-5e-324, "-5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {100.0, "100.0"},
      {120.5, "120.5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_text(c.value), c.text) << "value " << c.text;
  }
}

// Infinities and NaN have no JSON number form, so each is written as the literal null.
TEST(FloatText, NonFiniteIsNull) {
  EXPECT_EQ(float_text(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(float_text(-std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(float_text(std::nan("")), "null");
}

TEST(FloatText, ReadsBackExactly) {
  // A spread of magnitudes and digit counts, each must round-trip.
  double v = 1.2345678901234567e-300;
  // Starting at about 1.2e-300 and multiplying by 3.3 600 times covers roughly 311 decades, ending
  // near 1e11, with the digits changing at each step.
  for (int i = 0; i < 600; ++i, v *= 3.3) {
    const std::string text = float_text(v);
    // Only an exact match proves the shortest text still identifies the same double.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(FloatText, AppendsToExistingText) {
  std::string out = "x=";
  // The text is appended after whatever the string already holds.
  append_float_text(out, 2.0);
  EXPECT_EQ(out, "x=2.0");
}

// Unlike float_text, whole values carry no ".0", and -0.0 loses its sign.
TEST(DecimalText, NeverExponentNoPointForWholeValues) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},         {-0.0, "0"},          {3.0, "3"},
      {-20.0, "-20"},     {0.5, "0.5"},         {-1.25, "-1.25"},
      {0.1 + 0.2, "0.30000000000000004"},       {1e-7, "0.0000001"},
      {1.5e-7, "0.00000015"},                   {1e16, "10000000000000000"},
      {1e20, "100000000000000000000"},          {123456.789, "123456.789"},
      {9007199254740993.0, "9007199254740992"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(decimal_text(value), text) << text;
  double v = 1.2345678901234567e-30;
  // Multiplying 1.2e-30 by 7.7 sixty times reaches about 1e23, well past the 1e16 point where
  // float_text switches to an exponent.
  for (int i = 0; i < 60; ++i, v *= 7.7) {
    const std::string text = decimal_text(v);
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
  }
}

TEST(JsonString, Escapes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"\"\\", "\"\\\"\\\\\""},
      {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {std::string("a\0b", 3), "\"a\\u0000b\""},
      // DEL, slash and non-ASCII pass unchanged.
      {"\x7f/\xc3\xa9\xe2\x82\xac", "\"\x7f/\xc3\xa9\xe2\x82\xac\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// Plain bytes are skipped eight at a time: every byte that needs an escape
// is found wherever it falls in or across those blocks, among bytes just
// above and below the cut-offs.
TEST(JsonString, EscapesAtEveryPosition) {
  // Reference escape for just the bytes used below, so expected output is built independently of
  // the code under test.
  const auto escaped = [](char c) -> std::string {
    switch (c) {
      case '"': return "\\\"";
      case '\\': return "\\\\";
      case '\n': return "\\n";
      case '\x01': return "\\u0001";
      case '\x1f': return "\\u001f";
      case '\0': return "\\u0000";
      default: return std::string(1, c);
    }
  };
  // Six bytes, with the length given so the trailing NUL is kept.
  const std::string specials("\"\\\n\x01\x1f\0", 6);
  // Space sits just above 0x1f, "!" and "#" around the quote, "[" and "]" around the backslash,
  // and 0x7f to 0xff are high bytes that must pass unchanged.
  const std::string fillers = std::string(" !#[]~\x7f\x80\xff", 9);
  for (std::size_t length = 1; length <= 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char special : specials) {
        std::string text, expected = "\"";
        for (std::size_t i = 0; i < length; ++i) {
          // A second special goes at length-1-at/2, e.g. length 10 and at 4 put specials at 4 and
          // 7; when both indices coincide only one is placed.
          const char c = i == at || i == length - 1 - at / 2 ? special : fillers[(i + at) % fillers.size()];
          text += c;
          expected += escaped(c);
        }
        expected += '"';
        // The "x" prefix checks that escaping appends rather than overwrites.
        std::string out = "x";
        append_json_string(out, text);
        ASSERT_EQ(out, "x" + expected) << length << " " << at << " " << int(special);
      }
    }
  }
}

TEST(JsonCompact, Values) {
  JsonValue::Object obj;
  obj.emplace("b", JsonValue(1));
  obj.emplace("a", JsonValue(JsonValue::Array{JsonValue(-3), JsonValue(2.0), JsonValue(nullptr),
                                               JsonValue(true), JsonValue("x\n")}));
  obj.emplace("c", JsonValue(JsonValue::Object{}));
  obj.emplace("d", JsonValue(JsonValue::Array{}));
  // Keys come out sorted even though "b" was added first; 2.0 keeps its ".0" and empty containers
  // print as {} and [].
  EXPECT_EQ(json_compact(JsonValue(obj)), R"({"a":[-3,2.0,null,true,"x\n"],"b":1,"c":{},"d":[]})");
  // Both 64-bit extremes are written in full, with no rounding through double.
  EXPECT_EQ(json_compact(JsonValue(std::numeric_limits<std::uint64_t>::max())),
            "18446744073709551615");
  EXPECT_EQ(json_compact(JsonValue(std::numeric_limits<std::int64_t>::min())),
            "-9223372036854775808");
  EXPECT_EQ(json_compact(JsonValue(false)), "false");
  EXPECT_EQ(json_compact(JsonValue(0)), "0");
}

TEST(JsonCompact, DeepNestingIsWritten) {
  constexpr int kDepth = 5000;
  JsonValue v(1);
  for (int i = 0; i < kDepth; ++i) {
    if (i % 2) {
      // Not an initializer list: that would copy the whole nest each time.
      JsonValue::Array a;
      a.push_back(std::move(v));
      v = JsonValue(std::move(a));
    } else {
      JsonValue::Object o;
      o.emplace("k", std::move(v));
      v = JsonValue(std::move(o));
    }
  }
  const std::string out = json_compact(v);
  std::string expected;
  // Built outermost first: i = 4999 is odd, so the outer level is an array, and i = 0 gives the
  // innermost {"k":.
  for (int i = kDepth - 1; i >= 0; --i) expected += (i % 2) ? "[" : "{\"k\":";
  expected += "1";
  for (int i = 0; i < kDepth; ++i) expected += (i % 2) ? "]" : "}";
  EXPECT_EQ(out, expected);
}

TEST(PrettyFields, ObjectLayout) {
  std::string out = "{";
  bool has_member = false;
  // The first field writes no comma; later ones start with ",\n" plus two spaces per level.
  write_pretty_str_field(out, 1, has_member, "path", "a/b");
  write_pretty_key(out, 1, has_member, "inner");
  out += "{";
  bool inner_has = false;
  // With inner_has still false the close adds no newline, giving "{}".
  write_pretty_close(out, 1, inner_has, '}');
  write_pretty_str_field(out, 1, has_member, "q\"", "line\n");
  // Closing at level 0 puts "}" on its own unindented line.
  write_pretty_close(out, 0, has_member, '}');
  EXPECT_EQ(out, "{\n  \"path\": \"a/b\",\n  \"inner\": {},\n  \"q\\\"\": \"line\\n\"\n}");
}

}  // namespace
}  // namespace quillmere
