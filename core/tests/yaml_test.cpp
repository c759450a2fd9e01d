#include "quillmere/core/yaml.h"

#include "yaml/reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quillmere/testing/golden.h"
#include "support/cpu_time.h"

namespace quillmere {
namespace {

using Seq = DocumentValue::Sequence;
using Map = DocumentValue::Mapping;

DocumentValue parse_ok(std::string_view text) {
  auto r = parse_document(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r.has_value() ? "" : r.error());
  return r.has_value() ? std::move(r).value() : DocumentValue();
}

// The value of the single entry of `{v: <text>}`.
DocumentValue value_of(std::string_view scalar) {
  DocumentValue doc = parse_ok("v: " + std::string(scalar) + "\n");
  const auto* m = doc.as_mapping();
  if (m == nullptr || m->size() != 1) {
    ADD_FAILURE() << "not a one-entry mapping: " << scalar;
    return {};
  }
  return m->front().second;
}

TEST(YamlReader, PlainScalarsFollowTheCoreSchema) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    DocumentValue want;
  };
  const std::vector<Case> cases = {
      {"null", nullptr},
      {"Null", nullptr},
      {"NULL", nullptr},
      {"~", nullptr},
      {"", nullptr},
      {"nULL", "nULL"},
      {"true", true},
      {"True", true},
      {"TRUE", true},
      {"false", false},
      {"FALSE", false},
      {"yes", "yes"},
      {"on", "on"},
      {"tRUE", "tRUE"},
      {"0", std::uint64_t{0}},
      {"-0", std::uint64_t{0}},
      {"+12", std::uint64_t{12}},
      {"200", std::uint64_t{200}},
      {"-17", std::int64_t{-17}},
      {"007", std::uint64_t{7}},
      {"0o17", std::uint64_t{15}},
      {"0x1F", std::uint64_t{31}},
      {"0xff", std::uint64_t{255}},
      {"0o8", "0o8"},
      {"0xg", "0xg"},
      {"-0x1", "-0x1"},
      {"18446744073709551615", std::uint64_t{18446744073709551615ULL}},
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775808", std::int64_t{std::numeric_limits<std::int64_t>::min()}},
      {"-9223372036854775809", -9223372036854775809.0},
      {"0x10000000000000000", 18446744073709551616.0},
      {"0o2000000000000000000000", 18446744073709551616.0},
      {"1.0", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+1.5e3", 1500.0},
      {"1e3", 1000.0},
      {"2E-2", 0.02},
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0.0},
      {"0.0000000001e400", inf},
      {".inf", inf},
      {"+.Inf", inf},
      {"-.INF", -inf},
      {"1e", "1e"},
      {"1.2.3", "1.2.3"},
      {".", "."},
      {"3.0.3", "3.0.3"},
      {"1_000", "1_000"},
      {"<<", "<<"},
      {"abc", "abc"},
      {"'200'", "200"},
      {"\"true\"", "true"},
      {"'~'", "~"},
      {"''", ""},
      {"|\n  text\n", "text\n"},
      {">-\n  folded\n  text\n", "folded text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_of(c.text), c.want) << c.text;
  }
  // NaN is never equal to itself; check it apart.
  for (const char* t : {".nan", ".NaN", ".NAN"}) {
    const auto v = value_of(t);
    const double* d = std::get_if<double>(&v.v);
    ASSERT_NE(d, nullptr) << t;
    EXPECT_TRUE(std::isnan(*d)) << t;
  }
  EXPECT_EQ(value_of("+.nan"), DocumentValue("+.nan"));
}

TEST(YamlReader, TagsGiveTheirKindOrATaggedValue) {
  struct Case {
    const char* text;
    DocumentValue want;
  };
  const std::vector<Case> cases = {
      {"!!str 5", "5"},
      {"!!str true", "true"},
      {"!!int '12'", std::uint64_t{12}},
      {"!!int -3", std::int64_t{-3}},
      {"!!float 5", 5.0},
      {"!!float '2.5'", 2.5},
      {"!!float .inf", std::numeric_limits<double>::infinity()},
      {"!!bool 'true'", true},
      {"!!null ''", nullptr},
      {"!!null ~", nullptr},
      {"!<tag:yaml.org,2002:str> 7", "7"},
      {"! 5", "5"},
      {"! true", "true"},
      {"!!seq [1]", Seq{std::uint64_t{1}}},
      {"!!map {a: 1}", Map{{"a", std::uint64_t{1}}}},
      {"! [1]", Seq{std::uint64_t{1}}},
      {"!custom 5", DocumentValue::tagged("!custom", std::uint64_t{5})},
      {"!custom '5'", DocumentValue::tagged("!custom", "5")},
      {"!custom [a]", DocumentValue::tagged("!custom", Seq{"a"})},
      {"!custom {a: ~}", DocumentValue::tagged("!custom", Map{{"a", nullptr}})},
      {"!!binary aGk=", DocumentValue::tagged("tag:yaml.org,2002:binary", "aGk=")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_of(c.text), c.want) << c.text;
  }
}

TEST(YamlReader, MappingsKeepOrderAndKeysOfAnyKind) {
  const auto doc = parse_ok("b: 1\n200: ok\n'200': s\ntrue: t\n~: n\n[1, 2]: seq\n!k a: tagged\n<<: merge\na: 2\n");
  const Map want = {
      {"b", std::uint64_t{1}},
      {std::uint64_t{200}, "ok"},
      {"200", "s"},
      {true, "t"},
      {nullptr, "n"},
      {Seq{std::uint64_t{1}, std::uint64_t{2}}, "seq"},
      {DocumentValue::tagged("!k", "a"), "tagged"},
      {"<<", "merge"},
      {"a", std::uint64_t{2}},
  };
  EXPECT_EQ(doc, DocumentValue(want));
  // Lookup by name finds plain string keys only.
  EXPECT_EQ(doc.get("a"), &(*doc.as_mapping())[8].second);
  EXPECT_EQ(*doc.get("200"), DocumentValue("s"));
  const auto tagged_key = parse_ok("!custom a: 1\n");
  EXPECT_EQ(tagged_key.get("a"), nullptr);
  // Kind queries look through tags.
  const auto tagged_value = parse_ok("v: !custom 5\n");
  EXPECT_TRUE(tagged_value.get("v")->is_tagged());
  EXPECT_TRUE(tagged_value.get("v")->is_number());
}

TEST(YamlReader, AnchorsAndAliasesAreCopiedNotMerged) {
  const auto doc = parse_ok(
      "base: &b {x: 1}\n"
      "use: *b\n"
      "merged: {<<: *b, y: 2}\n"
      "s: &s text\n"
      "t: *s\n"
      "re: &b [2]\n"
      "again: *b\n");
  const DocumentValue x1 = Map{{"x", std::uint64_t{1}}};
  EXPECT_EQ(*doc.get("use"), x1);
  EXPECT_EQ(*doc.get("merged"), DocumentValue(Map{{"<<", x1}, {"y", std::uint64_t{2}}}));
  EXPECT_EQ(*doc.get("t"), DocumentValue("text"));
  EXPECT_EQ(*doc.get("again"), DocumentValue(Seq{std::uint64_t{2}}));
  // An anchor redefined inside its own node: the alias sees the inner node.
  // (The inner sequence is made a DocumentValue first: clang reads a braced
  // sequence holding one sequence as a copy of it.)
  EXPECT_EQ(parse_ok("[&a [&a x, *a]]\n"), DocumentValue(Seq{DocumentValue(Seq{"x", "x"})}));
}

TEST(YamlReader, JsonEscapesAndSurrogatePairsDecode) {
  const auto doc = parse_ok(R"({"s": "\ud83d\ude00 \u00e9\t\"\\\/", "k\u0041": 1})");
  EXPECT_EQ(*doc.get("s"), DocumentValue("\xF0\x9F\x98\x80 \xC3\xA9\t\"\\/"));
  EXPECT_NE(doc.get("kA"), nullptr);
}

TEST(YamlReader, JsonAndYamlFormsGiveEqualTrees) {
  const auto json = parse_ok(
      R"({"openapi": "3.0.3", "info": {"title": "T", "version": "1"}, "n": [1, -2, 2.5, true, null, "x"], "e": {}, "a": []})");
  const auto yaml = parse_ok(
      "openapi: 3.0.3\ninfo:\n  title: T\n  version: '1'\nn:\n  - 1\n  - -2\n  - 2.5\n  - true\n"
      "  - null\n  - x\ne: {}\na: []\n");
  EXPECT_EQ(json, yaml);
}

TEST(YamlReader, EmptyInputIsANullRoot) {
  EXPECT_EQ(parse_ok(""), DocumentValue());
  EXPECT_EQ(parse_ok("# only a comment\n"), DocumentValue());
  EXPECT_EQ(parse_ok("---\n...\n"), DocumentValue());
}

std::string parse_error(std::string_view text) {
  auto r = parse_document(text);
  if (r.has_value()) return "ok";
  return r.error();
}

TEST(YamlReader, BadInputIsALocatedError) {
  struct Case {
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"a: 1\nb: 2\na: 3\n", R"(duplicate mapping key "a" at line 3 column 1)"},
      {"a: 1\n'a': 2\n", R"(duplicate mapping key "a" at line 2 column 1)"},
      {"0x10: a\n16: b\n", "duplicate mapping key at line 2 column 1"},
      {"{[1, 2]: a, [1, 2]: b}", "duplicate mapping key at line 1 column 13"},
      {"true: a\nTrue: b\n", "duplicate mapping key at line 2 column 1"},
      {"1: a\n'1': b\n!t 1: c\n2.0: d\n2: e\n", "ok"},
      {"a: *nope\n", R"(undefined alias "nope" at line 1 column 4)"},
      {"&a [1, *a]\n", R"(alias "a" refers to a node that is still open at line 1 column 8)"},
      {"a: 1\n---\nb: 2\n", "more than one document in the stream at line 2 column 1"},
      {"a: 1\n--- x\n", "more than one document in the stream at line 2 column 1"},
      {"a: 1\n...\nb: 2\n", "more than one document in the stream at line 3 column 1"},
      {"a: 1\n...\n", "ok"},
      {"%YAML 1.2\n---\na: 1\n", "ok"},
      {std::string("a: 1\0b: 2\n", 10), "NUL byte at line 1 column 5"},
      {std::string("a: 1\nb: \"x\0y\"\n", 14), "NUL byte at line 2 column 6"},
      {std::string("[\"x\0y\"]", 7), "NUL byte at line 1 column 4"},
      {"a: \xff\n", "invalid UTF-8 at line 1 column 4"},
      {"a: b\nc: \xc3\xa9\xc3(\n", "invalid UTF-8 at line 2 column 5"},
      {"a: \xed\xa0\x80\n", "invalid UTF-8 at line 1 column 4"},
      {"a: \xc0\xaf\n", "invalid UTF-8 at line 1 column 4"},
      {"a: [1\n", "flow sequence without a closing bracket at line 2 column 1"},
      {"a: \"x\n", "double-quoted scalar without closing quote at line 1 column 5"},
      {"{\"a\": \"\\ud83d\"}", "double-quoted scalar has invalid UTF8 escape at line 1 column 8"},
      {"v: !!int abc\n", R"(value "abc" cannot be read as !!int at line 1 column 4)"},
      {"v: !!int 1.5\n", R"(value "1.5" cannot be read as !!int at line 1 column 4)"},
      {"v: !!float x\n", R"(value "x" cannot be read as !!float at line 1 column 4)"},
      {"v: !!bool yes\n", R"(value "yes" cannot be read as !!bool at line 1 column 4)"},
      {"v: !!null 0\n", R"(value "0" cannot be read as !!null at line 1 column 4)"},
      {"v: !!seq x\n", "tag !!seq cannot apply to a scalar at line 1 column 4"},
      {"v: !!str [1]\n", "tag !!str cannot apply to a sequence at line 1 column 4"},
      {"v: !!seq {a: 1}\n", "tag !!seq cannot apply to a mapping at line 1 column 4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_error(c.text), c.want) << c.text;
  }
}

// A flow sequence that closes in its key's column, and a flow mapping that
// closes in column 1, read as if they were indented further.
TEST(YamlReader, FlowCollectionsMayCloseAtTheirKeysColumn) {
  const std::string text =
      testing::read_text_file(QUILLMERE_TEST_DATA "/intake/flow_closing_at_key_column.yaml");
  ASSERT_FALSE(text.empty());
  auto sloppy = yaml::parse_yaml(text);
  ASSERT_TRUE(sloppy.has_value()) << sloppy.error();
  const DocumentValue expected = parse_ok(R"({
    "openapi": "3.0.3",
    "info": {"title": "Flow collections closing at their key", "version": "1"},
    "paths": {},
    "components": {"schemas": {
      "Status": {"type": "string", "enum": ["active", "retired"]},
      "Pet": {"type": "object", "required": ["name"], "properties": {
        "name": {"type": "string"},
        "status": {"$ref": "#/components/schemas/Status"}}}}}})");
  EXPECT_TRUE(*sloppy == expected);
}

// Guards against inputs that would make the reader take quadratic time or
// unbounded memory or stack.  Time is the process's CPU time, not the wall
// clock, so other work on a busy machine does not count against it.
using testing::cpu_time;

class Bounded {
 public:
  Bounded() : start_(cpu_time()) {}
  ~Bounded() {
    EXPECT_LT(cpu_time() - start_, std::chrono::seconds(10));
    // The peak resident size of the whole test process stays modest.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024L) << "peak resident size in KiB";
  }

 private:
  std::chrono::nanoseconds start_;
};

TEST(YamlReader, NestingIsBoundedAtOneThousandLevels) {
  Bounded bound;
  const auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  EXPECT_EQ(parse_error(nested(1000)), "ok");
  EXPECT_EQ(parse_error(nested(1001)), "nesting deeper than 1000 levels at line 1 column 1001");
  EXPECT_EQ(parse_error(nested(200000)), "nesting deeper than 1000 levels at line 1 column 1001");
  std::string block;
  for (int i = 0; i < 1001; ++i) block += std::string(static_cast<std::size_t>(i), ' ') + "a:\n";
  EXPECT_EQ(parse_error(block), "nesting deeper than 1000 levels at line 1001 column 1001");
  // An alias may not carry a deep node deeper than the limit either.
  const std::string deep_anchor = "a: &d " + nested(600) + "\nb: " + std::string(500, '[') + "*d" +
                                  std::string(500, ']') + "\n";
  EXPECT_EQ(parse_error(deep_anchor), "nesting deeper than 1000 levels at line 2 column 504");
  // A deep but allowed tree is destroyed and copied without trouble.
  auto deep = parse_ok(nested(1000));
  DocumentValue copy = deep;
  EXPECT_EQ(copy, deep);
}

TEST(YamlReader, AliasBombsStopAtTheNodeBudget) {
  Bounded bound;
  // Billion laughs: nine levels of ten aliases each.
  std::string laughs = "a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int k = 0; k < 10; ++k) laughs += (k ? ", *a" : "*a") + std::to_string(i - 1);
    laughs += "]\n";
  }
  const std::string err = parse_error(laughs);
  EXPECT_TRUE(err.starts_with("alias expansion exceeds the budget of 1000000 nodes at line ")) << err;
  // Aliases inside a long text get ten times its own node count.
  std::string wide = "base: &b [";
  for (int k = 0; k < 1000; ++k) wide += k ? ", x" : "x";
  wide += "]\nuses:\n";
  for (int k = 0; k < 1200; ++k) wide += "  - *b\n";
  EXPECT_EQ(parse_error(wide), "alias expansion exceeds the budget of 1000000 nodes at line 1001 column 5")
      << "budget";
  // Moderate reuse is fine.
  std::string fine = "base: &b [1, 2, 3]\nuses:\n";
  for (int k = 0; k < 1000; ++k) fine += "  - *b\n";
  EXPECT_EQ(parse_error(fine), "ok");
}

TEST(YamlReader, DuplicateKeysInLargeMappingsAreFoundQuickly) {
  // 100,000 keys: comparing each key with all earlier ones would take
  // billions of steps and break the time bound.
  Bounded bound;
  std::string text;
  text.reserve(2'000'000);
  for (int i = 0; i < 100000; ++i) text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  EXPECT_EQ(parse_error(text), "ok");
  text += "key123: again\n";
  EXPECT_EQ(parse_error(text), "duplicate mapping key \"key123\" at line 100001 column 1");
  // The same as JSON, on the fast road and then on the YAML road.
  std::string json = "{";
  for (int i = 0; i < 100000; ++i) json += "\"key" + std::to_string(i) + "\": 1,";
  json += "\"key99999\": 2}";
  EXPECT_EQ(parse_error(json), "duplicate mapping key \"key99999\" at line 1 column 1388892");
}

TEST(YamlReader, AliasExpansionIsChargedForTheBytesItCopies) {
  // One 10,000-byte scalar aliased through four levels of ten: 10,000
  // copies are few nodes but 100 MB of text.
  const auto fan_out = [](int levels) {
    std::string text = "a0: &a0 \"" + std::string(10000, 'x') + "\"\n";
    for (int i = 1; i <= levels; ++i) {
      text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
      for (int k = 0; k < 10; ++k) text += (k ? ", *a" : "*a") + std::to_string(i - 1);
      text += "]\n";
    }
    return text;
  };
  EXPECT_EQ(parse_error(fan_out(4)),
            "alias expansion exceeds the budget of 67108864 bytes at line 5 column 30");
  // Tags are copied text too.
  std::string tagged = "a: &a !" + std::string(4000, 't') + " x\nb: [";
  for (int k = 0; k < 20000; ++k) tagged += k ? ", *a" : "*a";
  tagged += "]\n";
  EXPECT_TRUE(parse_error(tagged).starts_with("alias expansion exceeds the budget of 67108864 bytes"))
      << parse_error(tagged).substr(0, 200);
  // Ten megabytes of copies stay well inside the budget.
  auto fine = parse_ok(fan_out(3));
  const auto* top = fine.as_mapping();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->back().second.as_sequence()->size(), 10u);
}

// Keys crafted so that all of them share one value of an unkeyed structural
// hash (the one this reader once used): the pair [a, b] with b solved for
// each a.  With a keyed hash they spread as any other keys do, and the
// check stays linear.
TEST(YamlReader, DuplicateKeyCheckCannotBeSteeredIntoCollisions) {
  constexpr std::uint64_t kPrime = 0x100000001B3ULL;
  constexpr std::uint64_t kBasis = 0xCBF29CE484222325ULL;
  const auto mix = [](std::uint64_t h, std::uint64_t v) { return (h ^ v) * kPrime + (h >> 29); };
  // The inverse of kPrime modulo 2^64, by Newton's iteration.
  std::uint64_t inverse = kPrime;
  for (int i = 0; i < 6; ++i) inverse *= 2 - kPrime * inverse;
  // The v for which mix(h, v) == target.
  const auto unmix = [&](std::uint64_t h, std::uint64_t target) {
    return ((target - (h >> 29)) * inverse) ^ h;
  };
  const std::uint64_t as_uint = mix(kBasis, 2);  // an unsigned integer's hash before its value
  const std::uint64_t as_seq = mix(kBasis, 6);
  constexpr std::uint64_t kTarget = 0x0123456789ABCDEFULL;
  constexpr int kKeys = 20000;
  std::string text;
  for (std::uint64_t a = 0; a < kKeys; ++a) {
    const std::uint64_t after_a = mix(as_seq, mix(as_uint, a));
    const std::uint64_t b = unmix(as_uint, unmix(after_a, kTarget));
    ASSERT_EQ(mix(after_a, mix(as_uint, b)), kTarget);
    text += "[" + std::to_string(a) + ", " + std::to_string(b) + "]: 0\n";
  }
  DocumentValue doc = parse_ok(text);
  ASSERT_NE(doc.as_mapping(), nullptr);
  EXPECT_EQ(doc.as_mapping()->size(), static_cast<std::size_t>(kKeys));
  // A real duplicate among them is still found.
  const std::string first_line = text.substr(0, text.find('\n') + 1);
  EXPECT_EQ(parse_error(text + first_line),
            "duplicate mapping key at line " + std::to_string(kKeys + 1) + " column 1");
}

// JSON texts may take the simdjson road; it must build exactly the tree of
// the YAML road, and leave every text it cannot match to the YAML reader.
TEST(JsonFastPath, BuildsTheYamlReadersTree) {
  const std::vector<std::string> accepted = {
      R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
      R"([0, -0, 1, -1, 9223372036854775807, 9223372036854775808, 18446744073709551615,
          -9223372036854775808, 1.0, -0.0, 0.5, 1e2, 1E-2, -1.5e+300, 2.2250738585072014e-308,
          123456.789, 5e-324])",
      R"({"s": "\ud83d\ude00 \u00e9 \t \" \\ \/ \b \f \n \r \u0000 \u001f"})",
      "{\"\xC3\xA9\": \"\x7F\xC2\x85\xEF\xBB\xBF\"}",
      "  \r\n\t{\n\t\"tabs\":\t[\n\t\t1\n\t]\n}\n",
      R"({"true": 1, "200": 2, "null": 3, "<<": {"x": 1}})",
      R"({"nested": [[[[{"a": [{}]}]]], []]})",
      R"({"k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8, "k9": 9,
          "k10": 10, "k11": 11, "k12": 12, "k13": 13, "k14": 14, "k15": 15, "k16": 16, "k17": 17})",
      "{\"" + std::string(3000, 'k') + "\": 1}",
      std::string(1000, '[') + std::string(1000, ']'),
  };
  for (const auto& text : accepted) {
    auto fast = yaml::parse_json_fast(text);
    ASSERT_TRUE(fast.has_value()) << text;
    auto slow = yaml::parse_yaml(text);
    ASSERT_TRUE(slow.has_value()) << text << "\n" << slow.error();
    EXPECT_EQ(*fast, *slow) << text;
  }
  // Texts the fast road leaves to the YAML reader: its value or error stands.
  const std::vector<std::string> refused = {
      R"({"a": 1, "a": 2})",
      R"({"k1": 1, "k2": 2, "k3": 3, "k4": 4, "k5": 5, "k6": 6, "k7": 7, "k8": 8, "k9": 9,
          "k10": 10, "k11": 11, "k12": 12, "k13": 13, "k14": 14, "k15": 15, "k16": 16, "k17": 17,
          "k18": 18, "k3": 0})",
      "[18446744073709551616]",
      "[-9223372036854775809]",
      "[1e400]",
      R"(["\ud83d"])",
      R"(["a\x"])",
      "{\"a\": \"\xFF\"}",
      "[\"raw\x01control\"]",
      "[1, 2,]",
      "{a: 1}",
      "[1] # comment",
      "[1]\n---\n[2]\n",
      "\xEF\xBB\xBF{\"bom\": 1}",
      "\"scalar\"",
      "5",
      "",
      std::string(1001, '[') + std::string(1001, ']'),
  };
  for (const auto& text : refused) {
    EXPECT_FALSE(yaml::parse_json_fast(text).has_value()) << text;
    auto direct = parse_document(text);
    auto slow = yaml::parse_yaml(text);
    ASSERT_EQ(direct.has_value(), slow.has_value()) << text;
    if (slow.has_value()) {
      EXPECT_EQ(*direct, *slow) << text;
    } else {
      EXPECT_EQ(direct.error(), slow.error()) << text;
    }
  }
  EXPECT_EQ(parse_document(R"({"a": 1, "a": 2})").error(),
            R"(duplicate mapping key "a" at line 1 column 10)");
}

// Both roads must give the same tree for a large real description:
// GitHub's, from the corpus that scripts/sweep-corpus.sh installs (the test
// command installs it before the unit tests run).
TEST(JsonFastPath, LargeSpecGivesTheSameTreeOnBothRoads) {
  const std::filesystem::path path = std::filesystem::path(QUILLMERE_SOURCE_DIR) /
                                     ".cache/corpus/node_modules/@octokit/openapi/generated/"
                                     "api.github.com.json";
  if (!std::filesystem::is_regular_file(path))
    GTEST_SKIP() << path << " is missing; scripts/sweep-corpus.sh install fetches it";
  const std::string text = testing::read_text_file(path);
  auto fast = yaml::parse_json_fast(text);
  ASSERT_TRUE(fast.has_value());
  auto slow = yaml::parse_yaml(text);
  ASSERT_TRUE(slow.has_value()) << slow.error();
  EXPECT_TRUE(*fast == *slow);
}

}  // namespace
}  // namespace quillmere
