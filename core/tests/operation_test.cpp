// Lowering of operations: ids and prefixes, merged parameters, styles,
// request bodies, security selection and the messages of each check.
#include <gtest/gtest.h>

#include "ir/normalize/operation.h"
#include "support/lowering.h"

namespace quillmere {
namespace {

using testing::lower_body;
using testing::outcome_text;

// Reduces a reference to one comparable string. An inline schema gives its id, a named reference
// gives "named:" plus its name, and any other variant gives "instance".
std::string inline_id(const TypeRef& ref) {
  if (const auto* in = std::get_if<InlineRef>(&ref.v)) return in->schema->id;
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) return "named:" + named->name;
  return "instance";
}

// Each parameter becomes name@schema-id, in list order. For example, a path parameter "id" lowered
// under operation id "op" becomes "id@OpParamId", so one comparison checks both merge order and
// naming.
std::vector<std::string> names_of(const std::vector<Parameter>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name + "@" + inline_id(p.schema));
  return out;
}

// A minimal valid `responses` mapping. Each test splices it in so that the missing-responses check
// passes and the part under test is reached.
const char* const kOk = "responses: {'200': {description: ok}}";

// From these cases, a string operationId is used as the id and as the prefix of inline schema ids.
// An absent or non-string id falls back to method_path, "get_/pets/{petId}", with the prefix
// GetPetsPetId. An empty string is kept and gives no prefix at all. "XMLParser" yields the prefix
// XmlParser, and a tagged scalar keeps its text.
TEST(Operation, IdPrefixAndLocation) {
  struct Case {
    const char* operation;       // the body of `get` under /pets/{petId}
    const char* id;
    const char* param_schema_id; // the id of the inline schema of parameter "limit"
  };
  const Case cases[] = {
      {"operationId: listPets", "listPets", "ListPetsParamLimit"},
      {"{}", "get_/pets/{petId}", "GetPetsPetIdParamLimit"},
      {"operationId: 12", "get_/pets/{petId}", "GetPetsPetIdParamLimit"},
      {"operationId: ''", "", "ParamLimit"},
      {"operationId: XMLParser", "XMLParser", "XmlParserParamLimit"},
      {"operationId: !tag getV2Users", "getV2Users", "GetV2UsersParamLimit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    // The operation's own keys must sit at the same six-space indentation as `responses` to join
    // the same `get` mapping.
    std::string body = std::string("paths:\n  /pets/{petId}:\n    get:\n      ") + kOk +
                       "\n      parameters: [{name: limit, in: query, schema: {type: integer}}]\n";
    // Flow mappings cannot carry more keys after a block; merge by hand.
    if (std::string_view(c.operation) != "{}") {
      body += std::string("      ") + c.operation + "\n";
    }
    auto model = lower_body(body);
    // On failure the lowering error is printed, so a broken case shows its message rather than
    // only a false assertion.
    ASSERT_TRUE(model.has_value()) << model.error().display();
    ASSERT_EQ(model->operations.size(), 1u);
    const Operation& op = model->operations[0];
    EXPECT_EQ(op.id, c.id);
    EXPECT_EQ(op.path, "/pets/{petId}");
    EXPECT_EQ(op.method, HttpMethod::Get);
    ASSERT_EQ(op.parameters.query.size(), 1u);
    // The id of the parameter's inline schema shows which prefix the lowered id produced.
    EXPECT_EQ(inline_id(op.parameters.query[0].schema), c.param_schema_id);
  }
  // The location: raw path, then the method's text form.
  EXPECT_EQ(outcome_text(lower_body("paths:\n  /pets/{petId}:\n    delete: {}\n")),
            "invalid spec at #/paths//pets/{petId}/Delete: operation missing `responses`");
}

// With an empty operationId, each inline schema takes only its part name. The body is "Body", the
// success response "Response", the header x-id "ResponseHeaderXId", the 404 error "Response404"
// and the default "DefaultResponse".
TEST(Operation, EmptyIdNamesEveryPartWithoutPrefix) {
  auto model = lower_body(
      "paths:\n  /a:\n    post:\n      operationId: ''\n"
      "      requestBody: {content: {application/json: {schema: {type: string}}}}\n"
      "      responses:\n"
      "        '200': {content: {application/json: {schema: {type: string}}},"
      " headers: {x-id: {schema: {type: string}}}}\n"
      "        '404': {content: {application/json: {schema: {type: string}}}}\n"
      "        default: {content: {application/json: {schema: {type: string}}}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const Operation& op = model->operations[0];
  EXPECT_EQ(inline_id(op.request_body->schema), "Body");
  // The success response's id carries no status, while the error response's id below does.
  EXPECT_EQ(inline_id(*op.responses.success.schema), "Response");
  EXPECT_EQ(inline_id(op.responses.success.headers.find("x-id")->schema), "ResponseHeaderXId");
  EXPECT_EQ(inline_id(*op.responses.errors.at(0).schema), "Response404");
  EXPECT_EQ(inline_id(*op.responses.default_response->schema), "DefaultResponse");
}

// The operation's parameters are merged with the path-level ones by name and location. Get
// replaces the query `limit` with a string version and adds a query `id` beside the path `id`.
// Post's `parameters` is a mapping, not a sequence, so it inherits all three path-level entries.
// Inherited parameters still take the operation's prefix, Op or Op2.
TEST(Operation, MergesPathLevelParameters) {
  auto model = lower_body(
      "paths:\n  /p/{id}:\n"
      "    parameters:\n"
      "      - {name: limit, in: query, schema: {type: integer}}\n"
      "      - {name: id, in: path, required: true, schema: {type: string}}\n"
      "      - {name: trace, in: header, schema: {type: string}}\n"
      "    get:\n"
      "      operationId: op\n"
      "      parameters:\n"
      "        - {name: limit, in: query, schema: {type: string}}\n"
      "        - {name: id, in: query, schema: {type: string}}\n"
      "      " + std::string(kOk) + "\n"
      "    post:\n"
      "      operationId: op2\n"
      "      parameters: {name: limit}\n"
      "      " + std::string(kOk) + "\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  ASSERT_EQ(model->operations.size(), 2u);
  const auto& get = model->operations[0].parameters;
  // The path-level `id` is named under this operation's prefix, not under one of the path.
  EXPECT_EQ(names_of(get.path), (std::vector<std::string>{"id@OpParamId"}));
  EXPECT_EQ(names_of(get.header), (std::vector<std::string>{"trace@OpParamTrace"}));
  // The redeclared limit comes after the remaining path-level parameters;
  // a name may repeat in another location.
  ASSERT_EQ(get.query.size(), 2u);
  EXPECT_EQ(get.query[0].name, "limit");
  // The kept `limit` is the operation's own, with a string schema, not the path-level integer.
  EXPECT_TRUE(std::get_if<InlineRef>(&get.query[0].schema.v)->schema->kind.get_if<kind::String>());
  EXPECT_EQ(get.query[1].name, "id");
  // An operation `parameters` that is not a sequence counts as none.
  const auto& post = model->operations[1].parameters;
  // Post keeps the path-level `limit`, now named with the Op2 prefix.
  EXPECT_EQ(names_of(post.query), (std::vector<std::string>{"limit@Op2ParamLimit"}));
  EXPECT_EQ(names_of(post.path), (std::vector<std::string>{"id@Op2ParamId"}));
  EXPECT_EQ(names_of(post.header), (std::vector<std::string>{"trace@Op2ParamTrace"}));
}

// Default styles depend on location: Form for query, Simple for header and path. Explode defaults
// to true only when the final style is Form. For example, deepObject gives false unless `explode:
// true` is written. A non-string style, a miscased style or a non-boolean explode such as `yes`
// counts as absent.
TEST(Operation, ParameterFields) {
  struct Case {
    const char* parameter;
    ParameterStyle style;
    bool explode;
  };
  const Case cases[] = {
      {"{name: a, in: query, schema: {}}", ParameterStyle::Form, true},
      {"{name: a, in: query, style: deepObject, schema: {}}", ParameterStyle::DeepObject, false},
      {"{name: a, in: query, style: deepObject, explode: true, schema: {}}",
       ParameterStyle::DeepObject, true},
      {"{name: a, in: header, schema: {}}", ParameterStyle::Simple, false},
      {"{name: a, in: path, schema: {}}", ParameterStyle::Simple, false},
      // Style names are case-sensitive; an unknown one counts as absent.
      {"{name: a, in: query, style: Form, schema: {}}", ParameterStyle::Form, true},
      {"{name: a, in: header, style: Form, schema: {}}", ParameterStyle::Simple, false},
      {"{name: a, in: header, style: 3, explode: yes, schema: {}}", ParameterStyle::Simple, false},
      // No check of style against location.
      {"{name: a, in: query, style: matrix, schema: {}}", ParameterStyle::Matrix, false},
      {"{name: a, in: path, style: label, explode: true, schema: {}}", ParameterStyle::Label, true},
      {"{name: a, in: query, style: spaceDelimited, schema: {}}", ParameterStyle::SpaceDelimited,
       false},
      {"{name: a, in: query, style: pipeDelimited, schema: {}}", ParameterStyle::PipeDelimited,
       false},
      {"{name: a, in: query, style: form, explode: false, schema: {}}", ParameterStyle::Form,
       false},
      {"{name: a, in: header, style: simple, schema: {}}", ParameterStyle::Simple, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    auto model = lower_body(std::string("paths:\n  /a:\n    get:\n      ") + kOk +
                            "\n      parameters: [" + c.parameter + "]\n");
    ASSERT_TRUE(model.has_value()) << model.error().display();
    const auto& params = model->operations[0].parameters;
    // Each case declares one parameter, so whichever location list is non-empty holds it. `at(0)`
    // throws if the path list is empty too.
    const Parameter& p = !params.query.empty()    ? params.query[0]
                         : !params.header.empty() ? params.header[0]
                                                  : params.path.at(0);
    EXPECT_EQ(p.style, c.style);
    EXPECT_EQ(p.explode, c.explode);
  }

  // The second parameter gives each field a wrongly typed value, to show which values are dropped
  // rather than rejected.
  auto model = lower_body(std::string("paths:\n  /a:\n    get:\n      ") + kOk +
                          "\n      parameters:\n"
                          "        - {name: a, in: query, required: true, deprecated: true,"
                          " description: the a, schema: {type: string}}\n"
                          "        - {name: b, in: path, required: 'yes', deprecated: 1,"
                          " description: 2, schema: true}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const Parameter& a = model->operations[0].parameters.query.at(0);
  EXPECT_TRUE(a.required);
  EXPECT_TRUE(a.deprecated);
  EXPECT_EQ(a.description, "the a");
  // A path parameter is not forced to be required.
  const Parameter& b = model->operations[0].parameters.path.at(0);
  // The string 'yes' is not a boolean, so `required` stays false even for a path parameter.
  EXPECT_FALSE(b.required);
  EXPECT_FALSE(b.deprecated);
  EXPECT_FALSE(b.description.has_value());
  // A non-mapping schema such as `true` lowers to an inline Any schema rather than to an error.
  EXPECT_TRUE(std::get_if<InlineRef>(&b.schema.v)->schema->kind.get_if<kind::Any>());
}

// Each fragment is added to a `put` under /a/{b}, and the exact message is compared. The cases
// show that a `$ref` parameter and a non-string name both report a missing `name`. `content` does
// not stand in for `schema`. A name containing a quote is escaped in the message, and `in` is
// matched case-sensitively.
TEST(Operation, Messages) {
  const std::pair<const char*, const char*> cases[] = {
      {"parameters: [5]", "parameter must be an object"},
      {"parameters: [{$ref: '#/components/parameters/x'}]", "parameter missing `name`"},
      {"parameters: [{name: 1, in: query, schema: {}}]", "parameter missing `name`"},
      {"parameters: [{name: a, schema: {}}]", "parameter missing `in`"},
      {"parameters: [{name: sid, in: cookie}]", "parameter \"sid\" missing `schema`"},
      {"parameters: [{name: a, in: query, content: {application/json: {schema: {}}}}]",
       "parameter \"a\" missing `schema`"},
      {"parameters: [{name: \"q\\\"x\", in: query}]", "parameter \"q\\\"x\" missing `schema`"},
      {"parameters: [{name: sid, in: cookie, schema: {type: string}}]",
       "unsupported parameter location `in: cookie`"},
      {"parameters: [{name: a, in: Query, schema: {}}]",
       "unsupported parameter location `in: Query`"},
      // The schema is lowered before the location is checked.
      {"parameters: [{name: sid, in: cookie, schema: {type: strin}}]", "unsupported `type`: strin"},
      // One name twice in one location, after the merge; every other
      // parameter problem comes first.
      {"parameters: [{name: a, in: query, schema: {}}, {name: b, in: header, schema: {}},"
       " {name: a, in: query, required: true, schema: {type: integer}}]",
       "parameter \"a\" is declared twice with `in: query`; the parameters of an operation "
       "must differ in name or location"},
      {"parameters: [{name: a, in: query, schema: {}}, {name: a, in: query, schema: {}},"
       " {name: c, in: cookie, schema: {}}]",
       "unsupported parameter location `in: cookie`"},
      {"requestBody: body", "requestBody must be an object"},
      {"requestBody: [1]", "requestBody must be an object"},
  };
  for (const auto& [fragment, message] : cases) {
    SCOPED_TRACE(fragment);
    auto model = lower_body(std::string("paths:\n  /a/{b}:\n    put:\n      ") + kOk +
                            "\n      " + fragment + "\n");
    // Every message begins with the raw path and the method's capitalized name, joined by "/"
    // after "#/paths/".
    EXPECT_EQ(outcome_text(model), std::string("invalid spec at #/paths//a/{b}/Put: ") + message);
  }
  // A missing `responses` is reported before any parameter problem.
  EXPECT_EQ(outcome_text(lower_body("paths:\n  /a:\n    get: {parameters: [5]}\n")),
            "invalid spec at #/paths//a/Get: operation missing `responses`");
  // A `responses` value that is a sequence counts the same as one that is absent.
  EXPECT_EQ(outcome_text(lower_body("paths:\n  /a:\n    get: {responses: [1]}\n")),
            "invalid spec at #/paths//a/Get: operation missing `responses`");
  // A broken path-level parameter is reported at the first operation (in
  // method order) that keeps it; one that every operation redeclares is
  // never read.
  EXPECT_EQ(outcome_text(lower_body(
                std::string("paths:\n  /a:\n    parameters: [{name: x, in: query}]\n") +
                "    post: {" + kOk + "}\n    get: {" + kOk + "}\n")),
            "invalid spec at #/paths//a/Get: parameter \"x\" missing `schema`");
  // The operation redeclares x with a schema, so the broken path-level x is dropped before it is
  // checked, and lowering succeeds.
  EXPECT_EQ(outcome_text(lower_body(
                std::string("paths:\n  /a:\n    parameters: [{name: x, in: query}]\n") +
                "    get: {" + kOk + ", parameters: [{name: x, in: query, schema: {}}]}\n")),
            "ok");
  // Two path-level parameters alike are refused at the first operation that
  // keeps them both; an operation that redeclares the pair keeps neither.
  const std::string twice =
      "paths:\n  /a:\n    parameters: [{name: x, in: header, schema: {}}, {name: x, in: header, "
      "schema: {}}]\n";
  // The duplicate check runs after merging, so the two path-level copies collide at the only
  // operation.
  EXPECT_EQ(outcome_text(lower_body(twice + "    get: {" + kOk + "}\n")),
            "invalid spec at #/paths//a/Get: parameter \"x\" is declared twice with `in: header`; "
            "the parameters of an operation must differ in name or location");
  // One operation-level x replaces both path-level copies, leaving a single x and no duplicate.
  EXPECT_EQ(outcome_text(lower_body(twice + "    get: {" + kOk +
                                    ", parameters: [{name: x, in: header, schema: {}}]}\n")),
            "ok");
}

// Only an exact `application/json` media entry that is a mapping with a `schema` gives a body.
// XML, a missing schema, a non-mapping entry, a media type with parameters, a non-mapping
// `content`, a `$ref` and a missing `content` all leave the body absent without an error.
TEST(Operation, RequestBody) {
  struct Case {
    const char* body;
    bool present;
  };
  const Case cases[] = {
      {"{content: {application/xml: {schema: {type: string}}}}", false},
      {"{content: {application/json: {}}}", false},
      {"{content: {application/json: 5}}", false},
      {"{content: {'application/json; charset=utf-8': {schema: {}}}}", false},
      {"{content: [1]}", false},
      {"{$ref: '#/components/requestBodies/x'}", false},
      {"{required: true}", false},
      {"{content: {application/json: {schema: {type: string}}}}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto model = lower_body(std::string("paths:\n  /a:\n    post:\n      operationId: mk\n      ") +
                            kOk + "\n      requestBody: " + c.body + "\n");
    ASSERT_TRUE(model.has_value()) << model.error().display();
    EXPECT_EQ(model->operations[0].request_body.has_value(), c.present);
  }
  // A full body keeps `required`, its description and the JSON content type. The schema id
  // combines the capitalized operationId "mk" with "Body", giving "MkBody".
  auto model = lower_body(std::string("paths:\n  /a:\n    post:\n      operationId: mk\n      ") +
                          kOk + "\n      requestBody: {required: true, description: d,"
                          " content: {application/json: {schema: {type: string}}}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const RequestBody& body = *model->operations[0].request_body;
  EXPECT_TRUE(body.required);
  EXPECT_EQ(body.description, "d");
  EXPECT_EQ(body.content_type, ContentType::Json);
  EXPECT_EQ(inline_id(body.schema), "MkBody");
}

// Tags keep only their string items, in order and with duplicates, so [a, 1, b, a] becomes a, b,
// a. `deprecated` must be a real boolean, a non-string description is dropped, and a non-sequence
// `tags` gives none. Patch has no operationId, so its id falls back to "patch_/a".
TEST(Operation, PlainFields) {
  auto model = lower_body(std::string("paths:\n  /a:\n    get:\n      ") + kOk +
                          "\n      tags: [a, 1, b, a]\n      deprecated: 'yes'\n"
                          "      summary: s\n      description: 7\n"
                          "    patch:\n      " + kOk + "\n      tags: x\n      deprecated: true\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const Operation& get = model->operations[0];
  EXPECT_EQ(get.tags, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_FALSE(get.deprecated);
  EXPECT_EQ(get.summary, "s");
  EXPECT_FALSE(get.description.has_value());
  const Operation& patch = model->operations[1];
  EXPECT_EQ(patch.method, HttpMethod::Patch);
  EXPECT_TRUE(patch.tags.empty());
  EXPECT_TRUE(patch.deprecated);
  EXPECT_EQ(patch.id, "patch_/a");
}

// An operation's own `security` replaces the top-level one only when it is a sequence. An empty
// sequence gives no requirements. Null and a mapping both fall back to the top-level requirement.
TEST(Operation, SecuritySelection) {
  const std::string head =
      "security: [{top: [s1]}]\npaths:\n  /a:\n    get:\n      " + std::string(kOk) +
      "\n";
  struct Case {
    const char* own;  // the operation's `security` line, or empty
    std::vector<std::string> schemes;
  };
  const Case cases[] = {
      {"", {"top"}},
      {"      security: []\n", {}},
      {"      security: null\n", {"top"}},
      {"      security: {own: []}\n", {"top"}},
      {"      security: [{own: []}, {other: []}]\n", {"own", "other"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    auto model = lower_body(head + c.own);
    ASSERT_TRUE(model.has_value()) << model.error().display();
    std::vector<std::string> schemes;
    // Flattens the scheme names of every requirement, in order, so [{own}, {other}] compares as
    // own, other.
    for (const auto& requirement : model->operations[0].security)
      for (const auto& [name, _] : requirement.schemes) schemes.push_back(name);
    EXPECT_EQ(schemes, c.schemes);
  }
}

// The name and location key used for merging comes out of raw nodes. A non-string name gives "", a
// tagged `in` keeps its text "path", and a non-mapping item gives two empty strings.
TEST(Operation, ParameterKeyOfNonMappings) {
  // The sequence is parsed as a plain document, without lowering, so `parameter_key` sees the raw
  // nodes.
  auto doc = parse_document("[{name: a, in: query}, {name: 1, in: !t path}, 5]");
  ASSERT_TRUE(doc.has_value());
  const auto& items = *doc->as_sequence();
  EXPECT_EQ(parameter_key(items[0]), (ParameterKey{"a", "query"}));
  EXPECT_EQ(parameter_key(items[1]), (ParameterKey{"", "path"}));
  EXPECT_EQ(parameter_key(items[2]), (ParameterKey{"", ""}));
}

}  // namespace
}  // namespace quillmere
