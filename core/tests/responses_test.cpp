// Responses (status keys, success choice, ordering, headers) and security
// requirements of an operation.
#include <gtest/gtest.h>

#include "ir/normalize/responses.h"
#include "support/lowering.h"

namespace quillmere {
namespace {

using testing::lower_body;
using testing::outcome_text;

// Gives the id of an inline schema, "-" for no schema and "?" for any other reference kind. A "?"
// in a result therefore means a lowered response schema was not inline.
std::string schema_id(const std::optional<TypeRef>& ref) {
  if (!ref) return "-";
  if (const auto* in = std::get_if<InlineRef>(&ref->v)) return in->schema->id;
  return "?";
}

// "status:schema id" for each response of a list.
std::vector<std::string> summary(const std::vector<Response>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(std::to_string(r.status) + ":" + schema_id(r.schema));
  return out;
}

// Places the given, already indented response entries under a single GET operation "op" on path /a
// and lowers the whole document. The id op supplies the Op prefix of every generated name.
Result<ApiModel> with_responses(const std::string& responses) {
  return lower_body("paths:\n  /a:\n    get:\n      operationId: op\n      responses:\n" +
                    responses);
}

// One response entry at the indentation with_responses expects, with a JSON string body so that
// the response gets a lowered schema.
std::string json_response(const std::string& key) {
  return "        " + key + ": {content: {application/json: {schema: {type: string}}}}\n";
}

TEST(Responses, SplitsAndNamesResponses) {
  struct Case {
    std::vector<std::string> keys;
    std::string success;
    std::vector<std::string> other_2xx;
    std::vector<std::string> errors;
    bool has_default;
  };
  // With 204 listed before 200, 200 is still the success response. When 500, 404, 400 and 201 are
  // given, errors come out sorted by status as 400, 404, 500. In the status-key case '0200' gives
  // 200, '+201' gives 201 and '600' lands with the errors. '99999', '-1', ' 200', '', '2XX', '+'
  // and the unquoted integer 200 are dropped.
  const Case cases[] = {
      {{"'200'", "'201'", "'404'", "default"},
       "200:OpResponse", {"201:OpResponse201"}, {"404:OpResponse404"}, true},
      {{"'204'", "'200'"}, "200:OpResponse", {"204:OpResponse204"}, {}, false},
      {{"'500'", "'404'", "'400'", "'201'"},
       "201:OpResponse", {}, {"400:OpResponse400", "404:OpResponse404", "500:OpResponse500"},
       false},
      // "default" is lowered last wherever it stands.
      {{"default", "'299'"}, "299:OpResponse", {}, {}, true},
      // Status keys: an optional "+", digits, at most 65535, leading zeros allowed.
      {{"'+201'", "'0200'", "'99999'", "'-1'", "' 200'", "''", "'600'", "200", "'2XX'", "'+'"},
       "200:OpResponse", {"201:OpResponse201"}, {"600:OpResponse600"}, false},
      // Two keys with the success number: the first is the success response,
      // the second goes with the other 2xx responses, in document order.
      {{"'+200'", "'200'", "'100'"}, "200:OpResponse", {"200:OpResponse"}, {"100:OpResponse100"},
       false},
      {{"'65535'", "'0000000000000000000000202'"}, "202:OpResponse", {}, {"65535:OpResponse65535"},
       false},
  };
  for (const auto& c : cases) {
    std::string responses;
    for (const auto& k : c.keys) responses += json_response(k);
    SCOPED_TRACE(responses);
    auto model = with_responses(responses);
    ASSERT_TRUE(model.has_value()) << model.error().display();
    const Responses& r = model->operations.at(0).responses;
    // The success response is named plain OpResponse. Other responses add their status number
    // unless they share the success number, as the '+200' and '200' case shows.
    EXPECT_EQ(std::to_string(r.success.status) + ":" + schema_id(r.success.schema), c.success);
    EXPECT_EQ(summary(r.other_2xx), c.other_2xx);
    EXPECT_EQ(summary(r.errors), c.errors);
    EXPECT_EQ(r.default_response.has_value(), c.has_default);
    if (r.default_response) {
      EXPECT_EQ(r.default_response->status, 0);
      EXPECT_EQ(schema_id(r.default_response->schema), "OpDefaultResponse");
    }
  }
}

// '404' and '0404' both parse to 404. Errors are ordered by status, and the two 404 responses keep
// their document order, so the result is a, first, second.
TEST(Responses, StableOrderWithinOneStatus) {
  auto model = with_responses(
      "        '404': {description: first}\n"
      "        '400': {description: a}\n"
      "        '0404': {description: second}\n"
      "        '200': {description: ok}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const auto& errors = model->operations[0].responses.errors;
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].description, "a");
  EXPECT_EQ(errors[1].description, "first");
  EXPECT_EQ(errors[2].description, "second");
}

TEST(Responses, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"        '2XX': {description: ok}\n        default: {description: d}\n",
       "operation has no 2xx response"},
      {"        200: {description: unquoted}\n", "operation has no 2xx response"},
      // Without a 2xx key, problems inside responses are never reached.
      {"        '404': {content: {application/json: {schema: {type: bad}}}}\n",
       "operation has no 2xx response"},
      {"        '200': {headers: {X-Rate: {description: no schema}}}\n",
       "response header \"X-Rate\" missing `schema`"},
      {"        '200': {headers: {X-Rate: {$ref: '#/components/headers/x'}}}\n",
       "response header \"X-Rate\" missing `schema`"},
      {"        '200': {headers: {X-Rate: text}}\n", "response header \"X-Rate\" missing `schema`"},
      {"        '200': {description: ok}\n        default: {content: {application/json:"
       " {schema: {type: bad}}}}\n",
       "unsupported `type`: bad"},
      // The first failing response in document order is reported.
      {"        '500': {content: {application/json: {schema: {type: first}}}}\n"
       "        '200': {content: {application/json: {schema: {type: second}}}}\n",
       "unsupported `type`: first"},
  };
  // Each error is reported at the operation's location. The path key /a is appended after #/paths/
  // as written, which produces the double slash in #/paths//a/Get.
  for (const auto& [responses, message] : cases) {
    SCOPED_TRACE(responses);
    EXPECT_EQ(outcome_text(with_responses(responses)),
              std::string("invalid spec at #/paths//a/Get: ") + message);
  }
}

TEST(Responses, ResponseShapes) {
  auto model = with_responses(
      "        '200':\n"
      "          description: fine\n"
      "          headers:\n"
      "            X-Rate-Limit: {schema: {type: integer}, required: true, description: left,"
      " deprecated: true, style: form, explode: true}\n"
      "            7: {description: number key}\n"
      "            x-b: {schema: {type: string}}\n"
      "          content: {application/json: {schema: {type: string}}}\n"
      "        '201': {$ref: '#/components/responses/created'}\n"
      "        '202': accepted\n"
      "        '203': {content: {application/xml: {schema: {type: string}}}}\n"
      "        '204': {content: {application/json: {}}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const Responses& r = model->operations[0].responses;
  EXPECT_EQ(r.success.description, "fine");
  // The header with the integer key 7 has no schema either, yet raises no error. A non-string
  // header key is therefore passed over before the schema check, leaving X-Rate-Limit and x-b in
  // document order.
  ASSERT_EQ(r.success.headers.size(), 2u);
  const Parameter& rate = r.success.headers.entry(0).second;
  EXPECT_EQ(r.success.headers.entry(0).first, "X-Rate-Limit");
  EXPECT_EQ(rate.name, "X-Rate-Limit");
  // A header schema is named from its response's name plus Header plus the header name in upper
  // camel case, so X-Rate-Limit gives XRateLimit.
  EXPECT_EQ(schema_id(rate.schema), "OpResponseHeaderXRateLimit");
  EXPECT_TRUE(rate.required);
  EXPECT_EQ(rate.description, "left");
  // The header object's own deprecated, style and explode are not read.
  EXPECT_FALSE(rate.deprecated);
  EXPECT_EQ(rate.style, ParameterStyle::Simple);
  EXPECT_FALSE(rate.explode);
  EXPECT_EQ(r.success.headers.entry(1).first, "x-b");
  // $ref, plain string, other media type and missing schema: status only.
  ASSERT_EQ(r.other_2xx.size(), 4u);
  for (const auto& other : r.other_2xx) {
    EXPECT_FALSE(other.schema.has_value());
    EXPECT_FALSE(other.description.has_value());
    EXPECT_TRUE(other.headers.empty());
  }
  EXPECT_EQ(summary(r.other_2xx), (std::vector<std::string>{"201:-", "202:-", "203:-", "204:-"}));
}

TEST(Responses, HeaderNamesUseTheResponseName) {
  auto model = with_responses(
      "        '200': {description: ok}\n"
      "        '429': {headers: {retry-after: {schema: {type: integer}}}}\n"
      "        default: {headers: {X-Request-ID: {schema: {type: string}}}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const Responses& r = model->operations[0].responses;
  // retry-after becomes RetryAfter and X-Request-ID becomes XRequestId, each appended to the name
  // of the response holding the header.
  EXPECT_EQ(schema_id(r.errors.at(0).headers.find("retry-after")->schema),
            "OpResponse429HeaderRetryAfter");
  EXPECT_EQ(schema_id(r.default_response->headers.find("X-Request-ID")->schema),
            "OpDefaultResponseHeaderXRequestId");
}

// Whether a call may succeed with an empty body: a 2xx response without a
// JSON schema beside a success response with one.
TEST(Responses, SuccessMayHaveNoBody) {
  const std::string empty = "        '204': {description: gone}\n";
  const std::string text = "        '202': {content: {text/plain: {schema: {type: string}}}}\n";
  // The expected value is true only when the success response has a JSON schema and at least one
  // other 2xx response has none. The order of the two entries does not matter.
  const std::pair<std::string, bool> cases[] = {
      {json_response("'200'") + empty, true},
      {empty + json_response("'200'"), true},
      {json_response("'200'") + "        '201': {description: created}\n", true},
      // A body of another media type is not read, so it counts as none.
      {json_response("'200'") + text, true},
      {json_response("'200'") + json_response("'201'"), false},
      {json_response("'200'"), false},
      // No schema on the success response: the call returns nothing anyway.
      {empty, false},
      {"        '200': {description: ok}\n" + empty, false},
      // Errors and the default response are not successes.
      {json_response("'200'") + "        '404': {description: none}\n        default: {description: x}\n",
       false},
  };
  for (const auto& [responses, expected] : cases) {
    auto model = with_responses(responses);
    ASSERT_TRUE(model) << model.error().display();
    EXPECT_EQ(success_may_have_no_body(model->operations.front()), expected) << responses;
  }
}

TEST(SecurityRequirements, Collect) {
  struct Case {
    const char* values;
    std::vector<std::vector<std::pair<std::string, std::vector<std::string>>>> expected;
  };
  // Elements that are not mappings are skipped, while an empty mapping still counts as one
  // requirement. A scheme whose value is not a sequence gets no scopes, and non-string scopes and
  // non-string keys are dropped. A tag on an element, key or scope is looked through.
  const Case cases[] = {
      {"[]", {}},
      {"[text, 5, null]", {}},
      {"[{}]", {{}}},
      {"[{a: null, b: [x, 1, y], c: text, d: {k: v}}]",
       {{{"a", {}}, {"b", {"x", "y"}}, {"c", {}}, {"d", {}}}}},
      {"[{a: []}, skipped, {b: [s]}]", {{{"a", {}}}, {{"b", {"s"}}}}},
      {"[{1: [x], !t a: [y]}]", {{{"a", {"y"}}}}},
      {"[!t {a: [!t s]}]", {{{"a", {"s"}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values);
    auto doc = parse_document(c.values);
    ASSERT_TRUE(doc.has_value()) << doc.error();
    const auto requirements = collect_security_requirements(*doc->as_sequence());
    std::vector<std::vector<std::pair<std::string, std::vector<std::string>>>> got;
    for (const auto& requirement : requirements) {
      got.emplace_back();
      for (const auto& [name, scopes] : requirement.schemes) got.back().emplace_back(name, scopes);
    }
    EXPECT_EQ(got, c.expected);
  }
}

// The tagged key a counts as the same scheme as the first a. The entry stays in first place but
// takes the later scope list, so a has the scope two and b stays second.
TEST(SecurityRequirements, RepeatedSchemeKeepsFirstPlaceAndLaterScopes) {
  DocumentValue::Mapping element;
  element.emplace_back(DocumentValue("a"), DocumentValue(DocumentValue::Sequence{"one"}));
  element.emplace_back(DocumentValue("b"), DocumentValue(DocumentValue::Sequence{}));
  element.emplace_back(DocumentValue::tagged("!t", "a"), DocumentValue(DocumentValue::Sequence{"two"}));
  const DocumentValue::Sequence values{DocumentValue(std::move(element))};
  const auto requirements = collect_security_requirements(values);
  ASSERT_EQ(requirements.size(), 1u);
  ASSERT_EQ(requirements[0].schemes.size(), 2u);
  EXPECT_EQ(requirements[0].schemes.entry(0).first, "a");
  EXPECT_EQ(requirements[0].schemes.entry(0).second, (std::vector<std::string>{"two"}));
  EXPECT_EQ(requirements[0].schemes.entry(1).first, "b");
}

// A status key is a string of decimal digits with at most one leading plus, with value up to 65535
// and leading zeros allowed. A tag is looked through. Integer values are rejected even when they
// equal 200, an overlong digit string gives no value rather than a wrapped one, and "default" is
// not a status key.
TEST(StatusKeys, Parse) {
  const std::pair<DocumentValue, std::optional<std::uint16_t>> cases[] = {
      {DocumentValue("200"), 200},
      {DocumentValue("+201"), 201},
      {DocumentValue("0200"), 200},
      {DocumentValue("0"), 0},
      {DocumentValue("65535"), 65535},
      {DocumentValue("65536"), std::nullopt},
      {DocumentValue("99999999999999999999999"), std::nullopt},
      {DocumentValue("++200"), std::nullopt},
      {DocumentValue("-1"), std::nullopt},
      {DocumentValue("+"), std::nullopt},
      {DocumentValue(""), std::nullopt},
      {DocumentValue(" 200"), std::nullopt},
      {DocumentValue("200 "), std::nullopt},
      {DocumentValue("2XX"), std::nullopt},
      {DocumentValue("default"), std::nullopt},
      {DocumentValue(std::uint64_t{200}), std::nullopt},
      {DocumentValue::tagged("!t", "204"), 204},
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_EQ(parse_status_key(key), expected);
  }
}

}  // namespace
}  // namespace quillmere
