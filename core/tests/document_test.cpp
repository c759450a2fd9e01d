// The document reader: info, servers, paths and methods, the order of
// checks, and the lifting of the operations' inline objects.
#include <gtest/gtest.h>

#include "canonical/canonical.h"
#include "ir/normalize/document.h"
#include "quillmere/core/load.h"
#include "support/lowering.h"

namespace quillmere {
namespace {

using testing::lower_body;
using testing::lower_text;
using testing::outcome_text;

// A minimal `responses` map with a single 200 entry. Tests splice it into operations so those
// operations pass the check for a missing `responses` and only the feature under test can fail.
const char* const kOk = "responses: {'200': {description: ok}}";

// Returns the schema keys in the model's iteration order and checks that each key equals its
// schema's id. The lifting tests compare these vectors, so order and suffixes both count.
std::vector<std::string> schema_names(const ApiModel& model) {
  std::vector<std::string> names;
  for (const auto& [name, schema] : model.schemas) {
    EXPECT_EQ(name, schema.id);
    names.push_back(name);
  }
  return names;
}

// Builds one "METHOD path" string per operation, in model order. The method is rendered by
// http_method_json, so the key reads e.g. "GET /b".
std::vector<std::string> operation_keys(const ApiModel& model) {
  std::vector<std::string> out;
  for (const auto& op : model.operations)
    out.push_back(std::string(http_method_json(op.method)) + " " + op.path);
  return out;
}

// outcome_text yields "ok" or the error display. A root that is not a mapping, an `info` that is
// not a mapping and an absent `info` all give the same error. A numeric title 5 or an unquoted
// version 1.0 counts as missing. Tagged values are looked through.
TEST(DocumentReader, Info) {
  const std::pair<const char*, const char*> cases[] = {
      {"- a\n- b\n", "invalid spec at #/info: missing `info` object"},
      {"openapi: 3.1.0\ninfo: text\n", "invalid spec at #/info: missing `info` object"},
      {"openapi: 3.1.0\n", "invalid spec at #/info: missing `info` object"},
      {"openapi: 3.1.0\ninfo: {version: '1'}\n", "invalid spec at #/info/title: missing `info.title`"},
      {"openapi: 3.1.0\ninfo: {title: 5, version: '1'}\n",
       "invalid spec at #/info/title: missing `info.title`"},
      {"openapi: 3.1.0\ninfo: {title: Pets, version: 1.0}\n",
       "invalid spec at #/info/version: missing `info.version`"},
      {"openapi: 3.1.0\ninfo: {title: Pets}\n",
       "invalid spec at #/info/version: missing `info.version`"},
      {"openapi: 3.1.0\ninfo: {title: Pets, version: '1.0'}\n", "ok"},
      {"openapi: 3.1.0\ninfo: !t {title: !t Pets, version: !t '1.0'}\n", "ok"},
      // The info error comes first, whatever else is wrong.
      {"info: {title: Pets}\npaths: {/a: {get: 5}}\n",
       "invalid spec at #/info/version: missing `info.version`"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(outcome_text(lower_text(text)), expected);
  }
  // Unlike title and version, a non-string description is dropped, not rejected. No `openapi` key
  // is needed for the load to succeed.
  auto model = lower_text("info: {title: Pets, version: '1', description: 5}\n");
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->spec.title, "Pets");
  EXPECT_EQ(model->spec.version, "1");
  EXPECT_FALSE(model->spec.description.has_value());
  model = lower_text("info: {title: Pets, version: '1', description: About pets}\n");
  ASSERT_TRUE(model.has_value());
  EXPECT_EQ(model->spec.description, "About pets");
}

// Entries without a string `url`, or that are not mappings, are skipped without error. `variables`
// is not kept, and the description stays optional, so two of the five entries survive.
TEST(DocumentReader, Servers) {
  auto model = lower_body(
      "servers: [{url: '/api/{tenant}'}, {description: no url}, 'x', {url: 5},"
      " {url: 'https://b', description: B, variables: {v: {default: x}}}]\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  ASSERT_EQ(model->spec.servers.size(), 2u);
  EXPECT_EQ(model->spec.servers[0], (Server{"/api/{tenant}", std::nullopt}));
  EXPECT_EQ(model->spec.servers[1], (Server{"https://b", "B"}));
  // A `servers` value that is a mapping, null or absent gives an empty list rather than an error.
  for (const char* servers : {"servers: {url: x}\n", "servers: null\n", ""}) {
    model = lower_body(servers);
    ASSERT_TRUE(model.has_value());
    EXPECT_TRUE(model->spec.servers.empty());
  }
}

// An empty, list-valued or null `paths` gives no operations.
TEST(DocumentReader, PathsAndMethods) {
  for (const char* paths : {"", "paths: []\n", "paths: null\n"}) {
    auto model = lower_body(paths);
    ASSERT_TRUE(model.has_value());
    EXPECT_TRUE(model->operations.empty());
  }
  const std::string ok = kOk;
  // Within a path item, operations are emitted in a fixed method order, not written order. The
  // upper-case `GET` key and `summary` add nothing. Items that are null, a `$ref` or a list, and
  // the integer key 7, give no operation and no error.
  auto model = lower_body(
      "paths:\n"
      "  /b:\n"
      "    trace: {" + ok + "}\n"
      "    post: {" + ok + "}\n"
      "    GET: {" + ok + "}\n"
      "    summary: ignored\n"
      "    options: {" + ok + "}\n"
      "    get: {" + ok + "}\n"
      "    head: {" + ok + "}\n"
      "    delete: {" + ok + "}\n"
      "    patch: {" + ok + "}\n"
      "    put: {" + ok + "}\n"
      "  /null: null\n"
      "  7: {get: {" + ok + "}}\n"
      "  /ref: {$ref: '#/components/pathItems/x'}\n"
      "  /list: [get]\n"
      "  /a: {post: {" + ok + "}, get: {" + ok + "}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  // Paths keep document order: /b, written first, precedes /a.
  EXPECT_EQ(operation_keys(*model),
            (std::vector<std::string>{"GET /b", "POST /b", "PUT /b", "PATCH /b", "DELETE /b",
                                      "HEAD /b", "OPTIONS /b", "TRACE /b", "GET /a", "POST /a"}));
}

// Each case fails with the first error in check order. The location ends in the raw key "get" for
// shape errors but "Get" for a missing `responses`. A null operation is rejected though a null
// path item is not.
TEST(DocumentReader, OrderOfChecks) {
  const std::pair<std::string, const char*> cases[] = {
      {"paths:\n  /users/{id}:\n    get: text\n",
       "invalid spec at #/paths//users/{id}/get: operation must be an object"},
      {"paths:\n  /users/{id}:\n    get: {}\n    trace: 5\n",
       "invalid spec at #/paths//users/{id}/Get: operation missing `responses`"},
      {"paths:\n  /a:\n    post: {" + std::string(kOk) + "}\n    get: null\n",
       "invalid spec at #/paths//a/get: operation must be an object"},
      // Operations before security schemes.
      {"paths:\n  /a:\n    get: {}\ncomponents:\n  securitySchemes:\n    s: {type: x}\n",
       "invalid spec at #/paths//a/Get: operation missing `responses`"},
      // Component schemas before operations.
      {"paths:\n  /a:\n    get: {}\ncomponents:\n  schemas:\n    pet: {type: animal}\n",
       "invalid spec at #/components/schemas/pet: unsupported `type`: animal"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(outcome_text(lower_body(body)), expected);
  }
}

// Clients append a path to the base URL, and URL parsers remove dot
// segments: a path that does not begin with "/", or holds a dot segment of
// its own, would send the request somewhere else.  Extension keys are no
// paths.
TEST(DocumentReader, PathsBeginWithASlashAndHoldNoDotSegment) {
  const std::string ok = kOk;
  // Declares the path parameter x, so templated paths pass their parameter checks and only the
  // path rule can fail.
  const std::string x = "    parameters: [{name: x, in: path, required: true, schema: {type: string}}]\n";
  const std::pair<std::string, std::string> cases[] = {
      {"paths:\n  '@{x}/p':\n    get: {" + ok + "}\n" + x,
       "invalid spec at #/paths/@{x}/p: path must begin with `/`"},
      {"paths:\n  '{x}/p':\n    get: {" + ok + "}\n" + x,
       "invalid spec at #/paths/{x}/p: path must begin with `/`"},
      {"paths:\n  ':{x}/p':\n    get: {" + ok + "}\n" + x,
       "invalid spec at #/paths/:{x}/p: path must begin with `/`"},
      {"paths:\n  '':\n    get: {" + ok + "}\n", "invalid spec at #/paths/: path must begin with `/`"},
      // Whatever the path item holds, and before the operations of later
      // paths.
      {"paths:\n  /a: {get: {" + ok + "}}\n  pets: null\n  /b: {get: text}\n",
       "invalid spec at #/paths/pets: path must begin with `/`"},
      {"paths:\n  /a/../b:\n    get: {" + ok + "}\n",
       "invalid spec at #/paths//a/../b: path must not hold a `.` or `..` segment: .."},
      {"paths:\n  /a/./b:\n    get: {" + ok + "}\n",
       "invalid spec at #/paths//a/./b: path must not hold a `.` or `..` segment: ."},
      {"paths:\n  /a/%2E%2e/{x}:\n    get: {" + ok + "}\n" + x,
       "invalid spec at #/paths//a/%2E%2e/{x}: path must not hold a `.` or `..` segment: %2E%2e"},
      {"paths:\n  /{x}/.%2e?q=1:\n    get: {" + ok + "}\n" + x,
       "invalid spec at #/paths//{x}/.%2e?q=1: path must not hold a `.` or `..` segment: .%2e"},
      {"paths:\n  /a/%2e:\n    get: {" + ok + "}\n",
       "invalid spec at #/paths//a/%2e: path must not hold a `.` or `..` segment: %2e"},
      // Accepted: extension keys, whatever they hold; dots that are no
      // segment of their own or stand after the path; a value that is a
      // whole segment.
      {"paths:\n  x-tags: {get: {" + ok + "}}\n  x-n: 1\n  /a: {get: {" + ok + "}}\n", "ok"},
      {"paths:\n  /a/.../b.c/.d/%2e%2e%2e:\n    get: {" + ok + "}\n", "ok"},
      {"paths:\n  /a?p=../..#/../.:\n    get: {" + ok + "}\n", "ok"},
      {"paths:\n  /a/{x}/%2e{x}:\n    get: {" + ok + "}\n" + x, "ok"},
      {"paths:\n  //a/:\n    get: {" + ok + "}\n", "ok"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(outcome_text(lower_body(body)), expected);
  }
  // The `get` under the extension key x-tags yields no operation; only /a does.
  auto model = lower_body("paths:\n  x-tags: {get: {" + ok + "}}\n  /a: {get: {" + ok + "}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  EXPECT_EQ(operation_keys(*model), std::vector<std::string>{"GET /a"});
}

// Inline object schemas are lifted to named schemas. Operation schemas are named from the
// operationId "make" plus their position, e.g. MakeBody, MakeBodyInner. Component properties are
// named from their key, e.g. PetOwner. The empty schema under `id` is not lifted.
TEST(DocumentReader, LiftsOperationObjectsAfterComponents) {
  auto model = lower_body(
      "paths:\n"
      "  /a:\n"
      "    post:\n"
      "      operationId: make\n"
      "      requestBody:\n"
      "        content:\n"
      "          application/json:\n"
      "            schema:\n"
      "              type: object\n"
      "              properties:\n"
      "                inner: {type: object, properties: {x: {type: string}}}\n"
      "      responses:\n"
      "        '200':\n"
      "          content: {application/json: {schema: {type: object, properties: {id: {}}}}}\n"
      "components:\n"
      "  schemas:\n"
      "    pet: {type: object, properties: {owner: {type: object, properties: {n: {}}}}}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  // Components, their lifted schemas, then the operation's, breadth first.
  EXPECT_EQ(schema_names(*model), (std::vector<std::string>{"Pet", "PetOwner", "MakeBody",
                                                            "MakeResponse", "MakeBodyInner"}));
  // Only schemas lifted from an operation record synthesized_from, holding its operationId.
  EXPECT_FALSE(model->schemas.find("Pet")->synthesized_from.has_value());
  EXPECT_FALSE(model->schemas.find("PetOwner")->synthesized_from.has_value());
  for (const char* lifted : {"MakeBody", "MakeResponse", "MakeBodyInner"})
    EXPECT_EQ(model->schemas.find(lifted)->synthesized_from, "make") << lifted;
  // The operation refers to its lifted schemas by name, not inline.
  const Operation& op = model->operations.at(0);
  EXPECT_EQ(op.request_body->schema, TypeRef::named("MakeBody"));
  EXPECT_EQ(op.responses.success.schema, TypeRef::named("MakeResponse"));
}

// The component key sameBody claims SameBody first. Each lifted body then takes the next free
// suffix in path order, 2 to 4. The operationIds "same" and "Same" map to the same base name.
TEST(DocumentReader, LiftedNamesNeverCollide) {
  const std::string body_schema =
      "      requestBody: {content: {application/json: {schema: {type: object,"
      " properties: {a: {type: string}}}}}}\n      " + std::string(kOk) + "\n";
  auto model = lower_body(
      "paths:\n"
      "  /one:\n    post:\n      operationId: same\n" + body_schema +
      "  /two:\n    post:\n      operationId: same\n" + body_schema +
      "  /three:\n    put:\n      operationId: Same\n" + body_schema +
      "components:\n  schemas:\n    sameBody: {type: string}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  EXPECT_EQ(schema_names(*model),
            (std::vector<std::string>{"SameBody", "SameBody2", "SameBody3", "SameBody4"}));
  EXPECT_EQ(model->operations[0].request_body->schema, TypeRef::named("SameBody2"));
  EXPECT_EQ(model->operations[1].request_body->schema, TypeRef::named("SameBody3"));
  EXPECT_EQ(model->operations[2].request_body->schema, TypeRef::named("SameBody4"));
  // synthesized_from keeps the operationId as written, "Same", not the capitalised base.
  EXPECT_EQ(model->schemas.find("SameBody4")->synthesized_from, "Same");
}

TEST(DocumentReader, SourceHashIsTheCanonicalDigest) {
  const char* text =
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {/a: {get: {" 
      "responses: {'200': {description: ok}}}}}\n";
  // Parsing and loading are separate steps. The test checks that load_model stores source_hash of
  // the same parsed document.
  auto document = parse_document(text);
  ASSERT_TRUE(document.has_value());
  auto loaded = load_model(*document);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_EQ(loaded->model.source_hash, source_hash(*document));
  // The stored hash differs from a default-constructed Sha256Digest, so loading filled it in.
  EXPECT_NE(loaded->model.source_hash, Sha256Digest{});
}

}  // namespace
}  // namespace quillmere
