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

struct RewriteCase {
  const char* input;
  const char* want;
};

// Runs the three passes over each fragment and compares it with the
// expected tree, order of entries included.
void expect_rewrites(const std::vector<RewriteCase>& cases) {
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

TEST(Upconvert, RewritesEveryMappingOfA30Document) {
  const std::vector<RewriteCase> cases = {
      {"{type: string, nullable: true, example: x}", "{type: [string, 'null'], examples: [x]}"},
      {"{type: [integer, 'null'], nullable: true}", "{type: [integer, 'null']}"},
      {"{type: [string, null], nullable: true}", "{type: [string, null, 'null']}"},
      {"{type: [string, !t 'null'], nullable: true}", "{type: [string, !t 'null']}"},
      {"{nullable: true}", "{}"},
      {"{allOf: [{$ref: '#/components/schemas/Pet'}], nullable: true}",
       "{anyOf: [{allOf: [{$ref: '#/components/schemas/Pet'}]}, {type: 'null'}]}"},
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
  expect_rewrites(cases);
}

// `nullable: true` on a schema without `type` that the lowering reads as a
// reference or a union: the same schema, or null.
TEST(Upconvert, NullableBesideAReferenceOrAUnionAdmitsNull) {
  const std::vector<RewriteCase> cases = {
      // A null alternative is added to a union.
      {"{nullable: true, anyOf: [{type: string}, {$ref: '#/a'}]}",
       "{anyOf: [{type: string}, {$ref: '#/a'}, {type: 'null'}]}"},
      {"{oneOf: [{$ref: '#/a'}, {$ref: '#/b'}], nullable: true, description: d}",
       "{oneOf: [{$ref: '#/a'}, {$ref: '#/b'}, {type: 'null'}], description: d}"},
      // Anything else becomes anyOf of the rest of it and null; what
      // describes it and a member's default stay beside (where `example`
      // now meets `anyOf` and becomes `examples`).
      {"{$ref: '#/a', nullable: true, description: d, default: null, x-a: 1, example: e}",
       "{anyOf: [{$ref: '#/a'}, {type: 'null'}], description: d, default: null, x-a: 1, examples: [e]}"},
      {"{title: t, allOf: [{$ref: '#/a'}], required: [n], nullable: true, readOnly: true, "
       "properties: {n: {type: string}}, deprecated: true}",
       "{title: t, anyOf: [{allOf: [{$ref: '#/a'}], required: [n], properties: {n: {type: string}}}, "
       "{type: 'null'}], readOnly: true, deprecated: true}"},
      // A discriminator keeps to the alternatives it was written for; one
      // that is not a mapping is not read.
      {"{oneOf: [{$ref: '#/a'}, {$ref: '#/b'}], discriminator: {propertyName: k}, nullable: true}",
       "{anyOf: [{oneOf: [{$ref: '#/a'}, {$ref: '#/b'}], discriminator: {propertyName: k}}, {type: 'null'}]}"},
      {"{oneOf: [{$ref: '#/a'}], discriminator: k, nullable: true}",
       "{oneOf: [{$ref: '#/a'}, {type: 'null'}], discriminator: k}"},
      // In the order the lowering reads them: `$ref` before the unions, a
      // union before members; a keyword that is not a sequence is passed over.
      {"{oneOf: [{type: string}], $ref: '#/a', nullable: true}",
       "{anyOf: [{oneOf: [{type: string}], $ref: '#/a'}, {type: 'null'}]}"},
      {"{oneOf: x, allOf: [{$ref: '#/a'}], anyOf: [{type: string}], nullable: true}",
       "{oneOf: x, allOf: [{$ref: '#/a'}], anyOf: [{type: string}, {type: 'null'}]}"},
      {"{properties: {a: {type: string}}, anyOf: [{$ref: '#/a'}], nullable: true}",
       "{properties: {a: {type: string}}, anyOf: [{$ref: '#/a'}, {type: 'null'}]}"},
      {"{properties: {a: {type: string}}, nullable: true}",
       "{properties: {a: {type: string}}, type: [object, 'null']}"},
      // The alternatives are rewritten after the schema that holds them.
      {"{allOf: [{type: string, nullable: true}], nullable: true}",
       "{anyOf: [{allOf: [{type: [string, 'null']}]}, {type: 'null'}]}"},
      // A `type` beside them is not read, so it goes with the rest.
      {"{type: object, allOf: [{$ref: '#/a'}], nullable: true}",
       "{anyOf: [{type: object, allOf: [{$ref: '#/a'}]}, {type: 'null'}]}"},
      {"{description: d, type: string, $ref: '#/e', nullable: true}",
       "{description: d, anyOf: [{type: string, $ref: '#/e'}, {type: 'null'}]}"},
      {"{type: string, anyOf: [{format: date}, {format: uuid}], nullable: true}",
       "{type: string, anyOf: [{format: date}, {format: uuid}, {type: 'null'}]}"},
      // Left as they were: `$dynamicRef` is read first (its `type` takes
      // null as any other); a `$ref` that is not a string and tagged values
      // are not rewritten.
      {"{$dynamicRef: '#item', anyOf: [{type: string}], nullable: true}",
       "{$dynamicRef: '#item', anyOf: [{type: string}]}"},
      {"{$dynamicRef: '#item', type: object, nullable: true}", "{$dynamicRef: '#item', type: [object, 'null']}"},
      {"{$ref: 5, nullable: true}", "{$ref: 5}"},
      {"{$ref: !t '#/a', nullable: true}", "{$ref: !t '#/a'}"},
      {"{anyOf: !t [{type: string}], allOf: [{$ref: '#/a'}], nullable: true}",
       "{anyOf: !t [{type: string}], allOf: [{$ref: '#/a'}]}"},
      // A `properties` mapping never matches: its values are schemas, never a
      // sequence or a string.
      {"{properties: {nullable: true, anyOf: {type: string}, $ref: {type: integer}}}",
       "{properties: {anyOf: {type: string}, $ref: {type: integer}}}"},
  };
  expect_rewrites(cases);
}

TEST(Upconvert, NullableWrittenAsAnAllOfPart) {
  const std::vector<RewriteCase> cases = {
      // A part that says only `nullable` (besides annotations) loses it and
      // keeps its place; `true` makes the allOf admit null as `nullable`
      // beside it does, with the annotations beside staying there.
      {"{allOf: [{$ref: '#/u'}, {description: d}, {nullable: false}]}",
       "{allOf: [{$ref: '#/u'}, {description: d}, {}]}"},
      {"{allOf: [{$ref: '#/f'}, {description: d}, {nullable: true}]}",
       "{anyOf: [{allOf: [{$ref: '#/f'}, {description: d}, {}]}, {type: 'null'}]}"},
      {"{description: d, allOf: [{type: object, properties: {a: {type: string}}}, {nullable: true, x-a: 1}], "
       "readOnly: true}",
       "{description: d, anyOf: [{allOf: [{type: object, properties: {a: {type: string}}}, {x-a: 1}]}, "
       "{type: 'null'}], readOnly: true}"},
      // Said beside as well, or in two parts: null is added once.
      {"{allOf: [{$ref: '#/f'}, {nullable: true}], nullable: true}",
       "{anyOf: [{allOf: [{$ref: '#/f'}, {}]}, {type: 'null'}]}"},
      {"{allOf: [{nullable: true}, {$ref: '#/f'}, {nullable: true}]}",
       "{anyOf: [{allOf: [{}, {$ref: '#/f'}, {}]}, {type: 'null'}]}"},
      {"{allOf: [{$ref: '#/f'}, {nullable: false}, {nullable: true}]}",
       "{anyOf: [{allOf: [{$ref: '#/f'}, {}, {}]}, {type: 'null'}]}"},
      // A part that constrains keeps its own `nullable`, read as before.
      {"{allOf: [{$ref: '#/f'}, {type: string, nullable: true}]}",
       "{allOf: [{$ref: '#/f'}, {type: [string, 'null']}]}"},
      {"{allOf: [{$ref: '#/f'}, {nullable: false, type: string}]}",
       "{allOf: [{$ref: '#/f'}, {nullable: false, type: string}]}"},
      {"{allOf: [{$ref: '#/f'}, {nullable: true, default: 1}]}", "{allOf: [{$ref: '#/f'}, {default: 1}]}"},
      // Only a boolean as written; a tagged part is not entered.
      {"{allOf: [{$ref: '#/f'}, {nullable: 'yes'}, {nullable: !t true}, !t {nullable: true}]}",
       "{allOf: [{$ref: '#/f'}, {nullable: 'yes'}, {nullable: !t true}, !t {nullable: true}]}"},
      // An allOf the lowering does not read (a reference or a union comes
      // first) admits nothing more; its part still constrains nothing.
      {"{$ref: '#/a', allOf: [{$ref: '#/f'}, {nullable: true}]}", "{$ref: '#/a', allOf: [{$ref: '#/f'}, {}]}"},
      {"{anyOf: [{type: string}], allOf: [{nullable: true}]}", "{anyOf: [{type: string}], allOf: [{}]}"},
      {"{oneOf: x, allOf: [{$ref: '#/f'}, {nullable: true}]}",
       "{anyOf: [{oneOf: x, allOf: [{$ref: '#/f'}, {}]}, {type: 'null'}]}"},
  };
  expect_rewrites(cases);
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
      "minimum: 1, exclusiveMinimum: true}\n    B: {nullable: true, anyOf: [{type: string}]}\n    C: {allOf: [{$ref: '#/a'}, {nullable: true}]}\n");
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
