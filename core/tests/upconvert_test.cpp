#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "upconvert/upconvert.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/yaml.h"

namespace quillmere {

// Readable failures: a node in a flow-style text.
void PrintTo(const DocumentValue& v, std::ostream* os) {
  std::visit(Overloaded{
                 [&](std::monostate) { *os << "~"; },
                 [&](bool b) { *os << (b ? "true" : "false"); },
                 [&](std::uint64_t u) { *os << u; },
                 [&](std::int64_t i) { *os << i; },
                 [&](double d) { *os << d << "f"; },
                 [&](const std::string& s) { *os << '\'' << s << '\''; },
                 [&](const DocumentValue::Sequence& seq) {
                   *os << '[';
                   for (const auto& e : seq) { PrintTo(e, os); *os << ", "; }
                   *os << ']';
                 },
                 [&](const DocumentValue::Mapping& m) {
                   *os << '{';
                   for (const auto& [k, e] : m) { PrintTo(k, os); *os << ": "; PrintTo(e, os); *os << ", "; }
                   *os << '}';
                 },
                 [&](const Box<DocumentValue::Tagged>& t) { *os << t->tag << ' '; PrintTo(t->value, os); },
             },
             v.v);
}

namespace {

DocumentValue parse(std::string_view text) {
  auto r = parse_document(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r.has_value() ? "" : r.error());
  return r.has_value() ? std::move(r).value() : DocumentValue();
}

std::string version_text(std::string_view text) {
  auto v = detect_openapi_version(parse(text));
  if (!v.has_value()) return v.error().display();
  return *v == OpenApiVersion::V3_0 ? "3.0" : "3.1";
}

TEST(DetectOpenApiVersion, ByTheFirstFourBytes) {
  const std::string unsupported = "unsupported OpenAPI version ";
  const std::string tail = "; quillmere supports 3.0.x and 3.1.x";
  struct Case {
    const char* text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"openapi: '3.0.3'", "3.0"},
      {"openapi: 3.0.0-rc0", "3.0"},
      {"openapi: '3.0.'", "3.0"},
      {"openapi: '3.1.1'", "3.1"},
      {"openapi: 3.1.0", "3.1"},
      {"openapi: !v '3.1.0'", "3.1"},
      {"!root {openapi: 3.0.1}", "3.0"},
      {"openapi: '3.0'", unsupported + "\"3.0\"" + tail},
      {"openapi: '2.0'", unsupported + "\"2.0\"" + tail},
      {"openapi: ' 3.0.0'", unsupported + "\" 3.0.0\"" + tail},
      {"openapi: ''", unsupported + "\"\"" + tail},
      {"openapi: 3.0", unsupported + "\"missing or non-string `openapi` field\"" + tail},
      {"swagger: '2.0'", unsupported + "\"missing or non-string `openapi` field\"" + tail},
      {"!t openapi: 3.0.0", unsupported + "\"missing or non-string `openapi` field\"" + tail},
      {"[openapi]", unsupported + "\"missing or non-string `openapi` field\"" + tail},
      {"", unsupported + "\"missing or non-string `openapi` field\"" + tail},
  };
  for (const auto& c : cases) EXPECT_EQ(version_text(c.text), c.want) << c.text;
}

// Runs the three passes over a fragment and compares it with the expected
// tree, order of entries included.
TEST(Upconvert, RewritesEveryMappingOfA30Document) {
  struct Case {
    const char* input;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"{type: string, nullable: true, example: x}", "{type: [string, 'null'], examples: [x]}"},
      {"{type: [integer, 'null'], nullable: true}", "{type: [integer, 'null']}"},
      {"{type: [string, null], nullable: true}", "{type: [string, null, 'null']}"},
      {"{type: [string, !t 'null'], nullable: true}", "{type: [string, !t 'null']}"},
      {"{nullable: true}", "{}"},
      {"{allOf: [{$ref: '#/components/schemas/Pet'}], nullable: true}",
       "{allOf: [{$ref: '#/components/schemas/Pet'}]}"},
      {"{nullable: false, type: string}", "{nullable: false, type: string}"},
      {"{nullable: 'true', type: string}", "{nullable: 'true', type: string}"},
      {"{nullable: !b true, type: string}", "{nullable: !b true, type: string}"},
      {"{nullable: true, type: !t string}", "{type: !t string}"},
      {"{nullable: true, type: 5}", "{type: 5}"},
      {"{minimum: 1, exclusiveMinimum: true, maximum: 9}", "{maximum: 9, exclusiveMinimum: 1}"},
      {"{exclusiveMaximum: true}", "{}"},
      {"{exclusiveMinimum: false, minimum: 1}", "{exclusiveMinimum: false, minimum: 1}"},
      {"{exclusiveMinimum: 3}", "{exclusiveMinimum: 3}"},
      {"{exclusiveMaximum: true, maximum: low, exclusiveMinimum: true, minimum: [0]}",
       "{exclusiveMinimum: [0], exclusiveMaximum: low}"},
      {"{example: a, type: string, examples: [b, c], z: 1}", "{type: string, examples: [a], z: 1}"},
      {"{example: a, schema: {type: string}}", "{example: a, schema: {type: string}}"},
      {"{items: {type: integer}, example: [1]}", "{items: {type: integer}, examples: [[1]]}"},
      {"{oneOf: [], example: null}", "{oneOf: [], examples: [null]}"},
      // Position blindness: a `properties` mapping is rewritten like a schema.
      {"{type: object, properties: {type: {type: string}, example: {type: integer}}}",
       "{type: object, properties: {type: {type: string}, examples: [{type: integer}]}}"},
      {"{properties: {nullable: true, a: {type: string}}}",
       "{properties: {a: {type: string}}}"},
      {"{x-ext: {type: string, nullable: true}, e: [{minimum: 0, exclusiveMinimum: true}]}",
       "{x-ext: {type: [string, 'null']}, e: [{exclusiveMinimum: 0}]}"},
      // The rewrite does not enter tagged nodes, nor keys.
      {"{s: !t {type: string, nullable: true}, ? {type: a, nullable: true} : 1}",
       "{s: !t {type: string, nullable: true}, ? {type: a, nullable: true} : 1}"},
      // Entries a rewrite created are visited: the moved example is rewritten too.
      {"{type: object, example: {type: string, nullable: true}}",
       "{type: object, examples: [{type: [string, 'null']}]}"},
  };
  for (const auto& c : cases) {
    DocumentValue out = parse(c.input);
    upconvert_nullable(out);
    upconvert_exclusive_bounds(out);
    upconvert_example(out);
    EXPECT_EQ(out, parse(c.want)) << c.input;
    // upconvert runs the same passes and then names the new version.
    DocumentValue whole = upconvert(parse(c.input), OpenApiVersion::V3_0);
    std::get<DocumentValue::Mapping>(whole.v).pop_back();
    EXPECT_EQ(whole, out) << c.input;
  }
}

TEST(Upconvert, SetsTheVersionOfAnUntaggedRoot) {
  EXPECT_EQ(upconvert(parse("openapi: 3.0.3\ninfo: {title: T}\n"), OpenApiVersion::V3_0),
            parse("openapi: 3.1.0\ninfo: {title: T}\n"));
  // A tagged root is detected through its tag but not rewritten.
  const DocumentValue tagged = parse("!r {openapi: 3.0.3, s: {type: string, nullable: true}}");
  ASSERT_TRUE(detect_openapi_version(tagged).has_value());
  EXPECT_EQ(upconvert(tagged, OpenApiVersion::V3_0), tagged);
}

TEST(Upconvert, Leaves31DocumentsUntouched) {
  const DocumentValue doc = parse(
      "openapi: 3.1.0\ncomponents:\n  schemas:\n    A: {type: string, nullable: true, example: x, "
      "minimum: 1, exclusiveMinimum: true}\n");
  EXPECT_EQ(upconvert(doc, OpenApiVersion::V3_1), doc);
}

TEST(Upconvert, SinglePassHelpers) {
  DocumentValue m = parse("{exclusiveMinimum: true, minimum: 2, a: 1}");
  upconvert_exclusive_bound(std::get<DocumentValue::Mapping>(m.v), "exclusiveMinimum", "minimum");
  EXPECT_EQ(m, parse("{a: 1, exclusiveMinimum: 2}"));
  EXPECT_TRUE(type_list_has_null(*parse("[a, 'null']").as_sequence()));
  EXPECT_TRUE(type_list_has_null(*parse("[a, !t 'null']").as_sequence()));
  EXPECT_FALSE(type_list_has_null(*parse("[a, null]").as_sequence()));
  EXPECT_FALSE(type_list_has_null(*parse("[a, 'Null']").as_sequence()));
}

TEST(Upconvert, DeepDocumentsDoNotExhaustTheStack) {
  std::string text = "openapi: 3.0.0\nx: ";
  for (int i = 0; i < 999; ++i) text += "{type: string, nullable: true, a: ";
  text += "1";
  for (int i = 0; i < 999; ++i) text += "}";
  DocumentValue out = upconvert(parse(text), OpenApiVersion::V3_0);
  const DocumentValue* x = out.get("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(*x->get("type"), parse("[string, 'null']"));
}

}  // namespace
}  // namespace quillmere
