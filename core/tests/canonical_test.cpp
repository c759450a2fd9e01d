/*
 * Checks canonical_json and source_hash on parsed documents: a table of inputs with their expected
 * canonical text, agreement with the canonical JSON value form, hashes unchanged by key order and
 * syntax, an upconverted 3.0 description matching its 3.1 form, a golden file and a deeply nested
 * input. Inputs go through parse_document, so the JSON fast road and the YAML reader are both
 * exercised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/sha256.h"
#include "quillmere/core/yaml.h"
#include "quillmere/testing/golden.h"
#include "upconvert/upconvert.h"

namespace quillmere {
namespace {

// A failed parse fails the test with the text and the error, and null is returned so the remaining
// checks still run.
DocumentValue parse(std::string_view text) {
  auto r = parse_document(text);
  EXPECT_TRUE(r.has_value()) << text << "\n" << (r.has_value() ? "" : r.error());
  return r.has_value() ? std::move(r).value() : DocumentValue();
}

std::string canonical_of(std::string_view yaml) { return canonical_json(parse(yaml)); }

TEST(CanonicalJson, Table) {
  struct Case {
    const char* yaml;
    const char* want;
  };
  // As the expectations show, tagged values become null, non-string keys are dropped, keys sort by
  // byte ("$ref" before "B" before "a"), infinities and NaN become null, and whole doubles keep
  // ".0".
  const std::vector<Case> cases = {
      {"{}", "{}"},
      {"", "null"},
      {"[a, 1]", "[\"a\",1]"},
      {"!t {a: 1}", "null"},
      {"[1, -1, 1.0, .inf, -.inf, .nan]", "[1,-1,1.0,null,null,null]"},
      {"{x: !custom 5}", "{\"x\":null}"},
      {"{!custom y: 5}", "{\"y\":5}"},
      {"{b: 1, B: 2, a: 3, $ref: 4, ab: 5}", "{\"$ref\":4,\"B\":2,\"a\":3,\"ab\":5,\"b\":1}"},
      {"{responses: {200: {description: ok}}}", "{\"responses\":{}}"},
      {"{responses: {'200': {description: ok}}}",
       "{\"responses\":{\"200\":{\"description\":\"ok\"}}}"},
      {"{~: 1, true: 2, [a]: 3, {k: v}: 4, 1.5: 5, -3: 6, k: 7}", "{\"k\":7}"},
      // A tagged key and a plain key of the same text: the later one wins.
      {"{!t a: 1, a: 2, b: 0}", "{\"a\":2,\"b\":0}"},
      {"{a: 2, !t a: 1}", "{\"a\":1}"},
      {"[\"\\t\\\"\\u00e9\\x01\\x1f/\\x7f\\\\\\b\\f\\n\\r\"]",
       "[\"\\t\\\"\xC3\xA9\\u0001\\u001f/\x7F\\\\\\b\\f\\n\\r\"]"},
      {"[1e21, 123456.789, 0.000001, 100.0, 100, 1e16, 1e15, 0.00001, -0.0, 0.0, 1.5e-7]",
       "[1e+21,123456.789,1e-6,100.0,100,1e+16,1000000000000000.0,0.00001,-0.0,0.0,1.5e-7]"},
      {"[18446744073709551615, -9223372036854775808, -0]",
       "[18446744073709551615,-9223372036854775808,0]"},
  };
  // Each failure names its YAML input.
  for (const auto& c : cases) EXPECT_EQ(canonical_of(c.yaml), c.want) << c.yaml;
}

TEST(CanonicalJson, MatchesTheJsonValueForm) {
  const char* docs[] = {
      "{b: [1, {d: 2, c: .nan}], a: !t x, !k a: 3, 5: dropped, s: \"\\x01\"}",
      "[1, -2, 2.5, true, null, {z: {y: {x: []}}}]",
  };
  for (const char* d : docs) {
    const DocumentValue doc = parse(d);
    EXPECT_EQ(canonical_json(doc), json_compact(to_canonical_json_value(doc))) << d;
  }
}

TEST(CanonicalJson, OrderAndFormattingDoNotChangeTheHash) {
  // Block and flow YAML with keys in a different order must give the same hash as the JSON text.
  const auto a = source_hash(parse("b: 1\na: {y: [1, 2], x: 'text'}\n"));
  const auto b = source_hash(parse(R"({"a": {"x": "text", "y": [1, 2]}, "b": 1})"));
  EXPECT_EQ(a, b);
  // The unquoted status code is an integer key, absent from the text.
  EXPECT_EQ(source_hash(parse("r: {200: {description: a}}")),
            source_hash(parse("r: {200: {description: b}}")));
  // Quoted keys are strings and stay in the canonical text, so differing descriptions change the
  // hash.
  EXPECT_NE(source_hash(parse("r: {'200': {description: a}}")),
            source_hash(parse("r: {'200': {description: b}}")));
  // For an empty mapping the hash is the SHA-256 digest of its canonical text "{}".
  EXPECT_EQ(source_hash(parse("{}")), sha256_digest("{}"));
}

TEST(CanonicalJson, The30And31FormsOfOneDocumentHashEqual) {
  // The 3.0 forms (nullable, boolean exclusive bounds, example) must upconvert to the 3.1 forms
  // written below.
  const char* v30 = R"(
openapi: 3.0.3
info: {title: Pets, version: '1.0'}
paths:
  /pets:
    get:
      parameters:
        - {name: limit, in: query, schema: {type: integer, minimum: 0, exclusiveMinimum: true}, example: 5}
      responses:
        '200':
          description: ok
          content:
            application/json:
              schema: {$ref: '#/components/schemas/Pet'}
components:
  schemas:
    Pet:
      type: object
      properties:
        name: {type: string, nullable: true, example: Rex}
        tags: {type: array, items: {type: string}, nullable: true}
        age: {type: integer, maximum: 30, exclusiveMaximum: true}
)";
  const char* v31 = R"({
  "components": {"schemas": {"Pet": {"type": "object", "properties": {
    "age": {"type": "integer", "exclusiveMaximum": 30},
    "name": {"examples": ["Rex"], "type": ["string", "null"]},
    "tags": {"items": {"type": "string"}, "type": ["array", "null"]}}}}},
  "info": {"title": "Pets", "version": "1.0"},
  "openapi": "3.1.0",
  "paths": {"/pets": {"get": {
    "parameters": [{"name": "limit", "in": "query", "example": 5,
                    "schema": {"type": "integer", "exclusiveMinimum": 0}}],
    "responses": {"200": {"description": "ok", "content": {"application/json": {
      "schema": {"$ref": "#/components/schemas/Pet"}}}}}}}}
})";
  DocumentValue doc30 = parse(v30);
  auto version = detect_openapi_version(doc30);
  ASSERT_TRUE(version.has_value());
  ASSERT_EQ(*version, OpenApiVersion::V3_0);
  const DocumentValue up = upconvert(std::move(doc30), *version);
  const DocumentValue doc31 = parse(v31);
  EXPECT_EQ(canonical_json(up), canonical_json(doc31));
  EXPECT_EQ(source_hash(up), source_hash(doc31));
}

// The canonical text is compared with stored digests, so it is pinned byte
// for byte by a golden file.
TEST(CanonicalJson, GoldenText) {
  const std::string dir = QUILLMERE_TEST_DATA "/intake/";
  const DocumentValue doc = parse(testing::read_text_file(dir + "canonical_input.yaml"));
  // The golden file holds the canonical text followed by its hex digest, so a change in either one
  // shows up.
  const std::string text = canonical_json(doc) + "\n" + sha256_hex(canonical_json(doc)) + "\n";
  testing::expect_golden(dir + "canonical_output.txt", text);
}

TEST(CanonicalJson, DeepDocumentsDoNotExhaustTheStack) {
  // One thousand nested arrays stay within the reader's depth limit, and each empty array prints
  // back as it was written.
  const std::string text = std::string(1000, '[') + std::string(1000, ']');
  const std::string out = canonical_of(text);
  EXPECT_EQ(out, text);
}

}  // namespace
}  // namespace quillmere
