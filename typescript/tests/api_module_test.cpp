// API modules: the text of a module for every kind of parameter (golden),
// the method-name collision, and the names and literals that keep a module
// valid whatever the document holds.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "emit_support.h"
#include "operations/api_module.h"
#include "operations/tag_groups.h"
#include "quillmere/typescript/emit.h"

namespace quillmere {
namespace {

using ts_test::load_spec;

TypeRef string_type() {
  Schema s;
  s.kind.v = kind::String{};
  return TypeRef::inline_schema(std::move(s));
}

Parameter param(std::string name, bool required = false) {
  Parameter p;
  p.name = std::move(name);
  p.schema = string_type();
  p.required = required;
  return p;
}

Operation operation(std::string path, std::vector<std::string> path_params) {
  Operation op;
  op.id = "op";
  op.path = std::move(path);
  for (std::string& name : path_params) op.parameters.path.push_back(param(std::move(name), true));
  return op;
}

std::vector<testing::TreeFile> api_files(const std::vector<GeneratedFile>& files) {
  std::vector<testing::TreeFile> out;
  for (const GeneratedFile& f : files) {
    if (f.path.starts_with("src/api/")) out.emplace_back(f.path.substr(4), f.contents);
  }
  return out;
}

TEST(ApiModule, EveryParameterKindGolden) {
  const ApiModel model = ts_test::load_spec_file(ts_test::data_dir() / "api_params" / "spec.yaml");
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "zod" : "plain");
    auto files = emit_typescript(model, ts_test::options(zod));
    ASSERT_TRUE(files.has_value()) << files.error().display();
    testing::expect_golden_tree(ts_test::data_dir() / "api_params" / (zod ? "zod" : "plain"),
                                api_files(*files));
  }
}

// The type of each method's body: with zod, a named schema whose inferred
// type holds members its zod schema fills in with defaults is written as
// what the schema accepts (z.input), wherever it stands in the body's type;
// without zod, or where nothing is filled in, the type is the model type.
TEST(ApiModule, BodiesTypedByWhatTheirSchemasAccept) {
  const ApiModel model = ts_test::load_spec_file(ts_test::data_dir() / "runtime_node" / "bodies_spec.yaml");
  struct Case {
    std::string method;
    std::string with_zod;
    std::string without_zod;
  };
  const std::vector<Case> cases = {
      // Defaults of its own, alone and inside arrays, maps, unions and an
      // envelope's argument.
      {"createLabel", "z.input<typeof LabelSchema>", "Label"},
      {"createLabels", "Array<z.input<typeof LabelSchema>>", "Label[]"},
      {"putLabels", "Record<string, z.input<typeof LabelSchema>>", "Record<string, Label>"},
      {"labelOrName", "z.input<typeof LabelSchema> | string", "Label | string"},
      {"labelPage", "Page<z.input<typeof LabelSchema>>", "Page<Label>"},
      // Defaults of its own and of the model it holds; of that model alone.
      {"wrappedLabel", "z.input<typeof WrappedLabelBodySchema>", "WrappedLabelBody"},
      {"createShipment", "z.input<typeof ShipmentSchema>", "Shipment"},
      // Nothing filled in: no default, or one zod does not write.
      {"postPlain", "Plain", "Plain"},
      {"postUnwritten", "Unwritten", "Unwritten"},
      // A declared type has its defaulted members optional already.
      {"plantTree", "Tree", "Tree"},
      // A recursive member whose declared type is its input type.
      {"plantOrchard", "z.input<typeof OrchardSchema>", "Orchard"},
      // z.input would be unknown in part: a recursive member whose input
      // type is unknown, an object reading only its own keys.
      {"plantGrove", "Grove", "Grove"},
      {"postOwner", "Owner", "Owner"},
  };
  for (const bool zod : {false, true}) {
    SCOPED_TRACE(zod ? "zod" : "plain");
    auto files = emit_typescript(model, ts_test::options(zod));
    ASSERT_TRUE(files.has_value()) << files.error().display();
    std::string modules;
    for (const GeneratedFile& f : *files)
      if (f.path.starts_with("src/api/")) modules += f.contents;
    for (const Case& c : cases) {
      const std::string signature = "  async " + c.method + "(body: " + (zod ? c.with_zod : c.without_zod) + "): ";
      EXPECT_NE(modules.find(signature), std::string::npos) << signature;
    }
    if (!zod) {
      EXPECT_EQ(modules.find("zod"), std::string::npos);
    }
  }

  // A module whose bodies name z.input imports it and each constant, and no
  // longer the model type only a body named.
  auto files = emit_typescript(model, ts_test::options(true));
  ASSERT_TRUE(files.has_value());
  for (const GeneratedFile& f : *files) {
    if (f.path == "src/api/shipments.ts") {
      EXPECT_TRUE(f.contents.starts_with("import type { z } from \"zod\";\n"
                                         "import type { Client } from \"../client.ts\";\n"
                                         "import { parseResponse } from \"../client.ts\";\n"
                                         "import type { Shipment } from \"../models/shipment.ts\";\n"
                                         "import { ShipmentSchema } from \"../schemas/shipment.ts\";\n\n"))
          << f.contents;
    }
    if (f.path == "src/api/labels.ts") {
      EXPECT_NE(f.contents.find("\nimport { WrappedLabelBodySchema } from \"../schemas/wrapped-label-body.ts\";\n"),
                std::string::npos);
      EXPECT_EQ(f.contents.find("import type { WrappedLabelBody }"), std::string::npos);
    }
  }
}

TEST(ApiModule, TwoMethodsOfOneNameInAModuleAreRefused) {
  const ApiModel model = load_spec(R"(
openapi: 3.1.0
info: {title: t, version: "1"}
paths:
  /a:
    get: {operationId: listPets, tags: [pets], responses: {"204": {description: ok}}}
  /b:
    get: {operationId: list_pets, tags: [pets], responses: {"204": {description: ok}}}
)");
  auto files = emit_typescript(model, ts_test::options());
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().display(),
            "invalid configuration: operation-name collision in api/pets.ts: listPets() defined "
            "more than once");

  // A failing rule stops the emission with the rule's error.
  TypeScriptOptions bad = ts_test::options();
  bad.rules.push_back({{}, OperationNameRule::Regex{"(", "x"}});
  auto refused = emit_typescript(model, bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().display().starts_with("invalid configuration: invalid operation-name regex \"(\""))
      << refused.error().display();
}

TEST(ApiModule, PathExpressions) {
  struct Case {
    std::string path;
    std::vector<std::string> params;
    std::vector<std::string> args;
    std::string expected;
  };
  // Every segment that holds a value is checked whole (pathSegment), named
  // by its first parameter, whatever the values' types and the text beside
  // them; segments without a value are not, nor is what follows "?".  A
  // value in the query goes through queryValue.  Backslashes, spaces,
  // control characters and a "%" that begins no escape are percent-encoded
  // wherever they stand, and a "'" in the query.
  const std::vector<Case> cases = {
      {"/pets", {}, {}, R"("/pets")"},
      {"/pets/{petId}/toys/{toyId}", {"petId", "toyId"}, {"petId", "toyId"},
       "`/pets/${pathSegment(encodeURIComponent(String(petId)), \"petId\")}/toys/"
       "${pathSegment(encodeURIComponent(String(toyId)), \"toyId\")}`"},
      {"/pets/{pet_id}", {"pet_id"}, {"petId"},
       "`/pets/${pathSegment(encodeURIComponent(String(petId)), \"pet_id\")}`"},
      {"/files/{name}.json", {"name"}, {"name"},
       "`/files/${pathSegment(encodeURIComponent(String(name)) + \".json\", \"name\")}`"},
      {"/v{n}/x", {"n"}, {"n"}, "`/${pathSegment(\"v\" + encodeURIComponent(String(n)), \"n\")}/x`"},
      {"/{a}.{b}", {"a", "b"}, {"a", "b"},
       "`/${pathSegment(encodeURIComponent(String(a)) + \".\" + encodeURIComponent(String(b)), \"a\")}`"},
      {"/x/%2E{a}", {"a"}, {"a"}, "`/x/${pathSegment(\"%2E\" + encodeURIComponent(String(a)), \"a\")}`"},
      {"/x/%{a}.;v=1", {"a"}, {"a"},
       "`/x/${pathSegment(\"%25\" + encodeURIComponent(String(a)) + \".;v=1\", \"a\")}`"},
      {"/q/{a}?x={b}", {"a", "b"}, {"a", "b"},
       "`/q/${pathSegment(encodeURIComponent(String(a)), \"a\")}?x=${queryValue(b)}`"},
      {"/p?x={a}&y='%'#{a}", {"a"}, {"a"},
       "`/p?x=${queryValue(a)}&y=%27%25%27#${encodeURIComponent(String(a))}`"},
      {"/rest?method=flickr.photos.search", {}, {}, R"("/rest?method=flickr.photos.search")"},
      {"/k/{a}\\{b}\t/x\\y\t/{c}\n  ", {"a", "b", "c"}, {"a", "b", "c"},
       "`/k/${pathSegment(encodeURIComponent(String(a)) + \"%5C\" + encodeURIComponent(String(b)) + \"%09\", "
       "\"a\")}/x%5Cy%09/${pathSegment(encodeURIComponent(String(c)) + \"%0A%20%20\", \"c\")}`"},
      {"/m/{a}/lit ", {"a"}, {"a"}, "`/m/${pathSegment(encodeURIComponent(String(a)), \"a\")}/lit%20`"},
      {"/bs/a\\b\t c", {}, {}, R"("/bs/a%5Cb%09%20c")"},
      // Every occurrence is replaced; a placeholder of no parameter stays.
      {"/{a}/{a}/{b}", {"a"}, {"a"},
       "`/${pathSegment(encodeURIComponent(String(a)), \"a\")}/${pathSegment(encodeURIComponent(String(a)), "
       "\"a\")}/{b}`"},
      // Text that would end or open something in the literal stays text.
      {"/x/`${y}`/{id}", {"id"}, {"id"},
       "`/x/\\`\\${y}\\`/${pathSegment(encodeURIComponent(String(id)), \"id\")}`"},
      {"/a\\b/{id}$", {"id"}, {"id"},
       "`/a%5Cb/${pathSegment(encodeURIComponent(String(id)) + \"$\", \"id\")}`"},
      {"/cost$/{id}", {"id"}, {"id"}, "`/cost$/${pathSegment(encodeURIComponent(String(id)), \"id\")}`"},
      {"/q\"`${x}", {}, {}, R"("/q\"`${x}")"},
  };
  const ApiModel model;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ts::TsImports imports;
    EXPECT_EQ(ts::render_path_template(operation(c.path, c.params), c.args, model, imports), c.expected);
  }

  // A list, an object or a value of unknown type goes in simple style.
  Operation op = operation("/things/{ids}/{filter}/{any}/{n}", {"ids", "filter", "any", "n"});
  const auto of_kind = [](TypeKind kind) {
    Schema s;
    s.kind = std::move(kind);
    return TypeRef::inline_schema(std::move(s));
  };
  kind::Object filter;
  Property a;
  a.schema = string_type();
  filter.properties.insert_or_assign("a", std::move(a));
  op.parameters.path[0].schema = of_kind(TypeKind{kind::Array{string_type(), {}}});
  op.parameters.path[1].schema = of_kind(TypeKind{std::move(filter)});
  op.parameters.path[2].schema = of_kind(TypeKind{kind::Any{}});
  op.parameters.path[3].schema = of_kind(TypeKind{kind::Integer{}});
  // A number is checked too: a caller may pass any text.
  ts::TsImports imports;
  EXPECT_EQ(ts::render_path_template(op, {"ids", "filter", "any", "n"}, model, imports),
            "`/things/${pathSegment(pathValue(ids), \"ids\")}/${pathSegment(pathValue(filter), \"filter\")}/"
            "${pathSegment(pathValue(any), \"any\")}/${pathSegment(encodeURIComponent(String(n)), \"n\")}`");
  EXPECT_TRUE(imports.uses_path_value);
  EXPECT_TRUE(imports.uses_path_segment);
  EXPECT_FALSE(imports.uses_query_value);

  ts::TsImports query_imports;
  ts::render_path_template(operation("/p?x={a}", {"a"}), {"a"}, model, query_imports);
  EXPECT_TRUE(query_imports.uses_query_value);
  EXPECT_FALSE(query_imports.uses_path_segment);
}

TEST(ApiModule, ParameterNamesStayValidAndDistinct) {
  struct Case {
    std::vector<std::string> path;
    bool body;
    bool query;
    bool validated;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"petId", "toy_id"}, false, false, false, {"petId", "toyId"}},
      // Reserved words where a parameter stands; a valid name keeps its text.
      {{"package", "default", "new", "class", "await", "let"}, false, false, false,
       {"package_", "default_", "new_", "class_", "await_", "let_"}},
      {{"pet_id", "petId", "PetId"}, false, false, false, {"petId", "petId2", "petId3"}},
      {{"1st", "$", "é"}, false, false, false, {"_1st", "param", "é"}},
      // body and params only where the method has them.
      {{"body", "params"}, false, false, false, {"body", "params"}},
      {{"body", "params"}, true, true, false, {"body2", "params2"}},
      {{"data", "parseResponse"}, false, false, false, {"data", "parseResponse"}},
      {{"data", "parseResponse"}, false, false, true, {"data2", "parseResponse2"}},
  };
  for (const Case& c : cases) {
    Operation op = operation("/x", c.path);
    if (c.body) {
      op.request_body.emplace();
      op.request_body->schema = string_type();
    }
    if (c.query) op.parameters.query.push_back(param("q"));
    SCOPED_TRACE(::testing::PrintToString(c.path));
    EXPECT_EQ(ts::ts_operation_args(op, c.validated).path, c.expected);
  }

  // A query and a header parameter of one wire name become two members.
  Operation op = operation("/x", {});
  op.parameters.query = {param("limit"), param("x-id")};
  op.parameters.header = {param("limit"), param("x-id"), param("limit2")};
  const ts::TsOperationArgs args = ts::ts_operation_args(op, false);
  EXPECT_EQ(args.query, (std::vector<std::string>{"limit", "x-id"}));
  EXPECT_EQ(args.header, (std::vector<std::string>{"limit2", "x-id2", "limit22"}));
  EXPECT_EQ(ts::render_request_objects(op, args),
            (std::vector<std::string>{
                R"(query: { limit: params.limit, "x-id": params["x-id"] })",
                R"(headers: { limit: params.limit2, "x-id": params["x-id2"], limit2: params.limit22 })"}));
}

TEST(ApiModule, ParametersNamedLikeInheritedMembers) {
  // An optional member named like a member of TypeScript's Object type is
  // renamed (every object has that member); a required one keeps its name.
  // Members named like inherited ones are read as own properties, and
  // "__proto__" is a computed key.
  Operation op = operation("/x", {});
  op.parameters.query = {param("constructor"), param("toString", true), param("__proto__"),
                         param("__defineGetter__"), param("constructor_")};
  op.parameters.header = {param("valueOf")};
  const ts::TsOperationArgs args = ts::ts_operation_args(op, false);
  EXPECT_EQ(args.query,
            (std::vector<std::string>{"constructor_", "toString", "__proto__", "__defineGetter__", "constructor_2"}));
  EXPECT_EQ(args.header, (std::vector<std::string>{"valueOf_"}));
  EXPECT_EQ(ts::render_request_objects(op, args),
            (std::vector<std::string>{
                "query: { constructor: params.constructor_, toString: params.toString, [\"__proto__\"]: "
                "Object.hasOwn(params, \"__proto__\") ? params.__proto__ : undefined, __defineGetter__: "
                "Object.hasOwn(params, \"__defineGetter__\") ? params.__defineGetter__ : undefined, "
                "constructor_: params.constructor_2 }",
                "headers: { valueOf: params.valueOf_ }"}));
}

TEST(ApiModule, MethodNamesUsableInTheClass) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"listPets", "listPets"},   {"list_pets", "listPets"},   {"delete", "delete"},
      {"default", "default"},     {"client", "client_"},       {"constructor", "constructor_"},
      {"2fa_verify", "_2faVerify"}, {"!!!", "operation"},
  };
  for (const auto& [id, expected] : cases) {
    Operation op = operation("/x", {});
    op.id = id;
    auto name = ts::ts_method_name(op, ts_test::options());
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(*name, expected) << id;
  }
  // With `preserve` the id is kept as written.
  TypeScriptOptions preserve = ts_test::options();
  preserve.method_naming = MethodNaming::Preserve;
  Operation op = operation("/x", {});
  op.id = "Get_Pet2";
  EXPECT_EQ(*ts::ts_method_name(op, preserve), "Get_Pet2");
}

TEST(ApiModule, ParamAccess) {
  EXPECT_EQ(ts::render_param_access("limit"), "limit: params.limit");
  EXPECT_EQ(ts::render_param_access("default"), "default: params.default");
  EXPECT_EQ(ts::render_param_access("X-Trace"), R"("X-Trace": params["X-Trace"])");
  EXPECT_EQ(ts::render_param_access("page size"), R"("page size": params["page size"])");
}

TEST(TagGroups, NamesAreValidDistinctAndKeptWhereValid) {
  const ApiModel model = load_spec(R"(
openapi: 3.1.0
info: {title: t, version: "1"}
paths:
  /1: {get: {operationId: o1, tags: [Pet Store], responses: {"204": {description: ok}}}}
  /2: {get: {operationId: o2, responses: {"204": {description: ok}}}}
  /3: {get: {operationId: o3, tags: [auth, other], responses: {"204": {description: ok}}}}
  /4: {get: {operationId: o4, tags: [constructor], responses: {"204": {description: ok}}}}
  /5: {get: {operationId: o5, tags: [2FA], responses: {"204": {description: ok}}}}
  /6: {get: {operationId: o6, tags: ["!!!"], responses: {"204": {description: ok}}}}
  /7: {get: {operationId: o7, tags: [Pets], responses: {"204": {description: ok}}}}
  /8: {get: {operationId: o8, tags: [pets], responses: {"204": {description: ok}}}}
  /9: {get: {operationId: o9, tags: [pet-store], responses: {"204": {description: ok}}}}
  /10: {get: {operationId: o10, tags: [baseUrl], responses: {"204": {description: ok}}}}
  /11: {get: {operationId: o11, tags: ["x 1y"], responses: {"204": {description: ok}}}}
  /12: {get: {operationId: o12, tags: [x1y], responses: {"204": {description: ok}}}}
  /13: {get: {operationId: o13, tags: [tag], responses: {"204": {description: ok}}}}
  /14:
    get:
      operationId: o14
      tags: [Widgets]
      responses:
        "200": {description: ok, content: {application/json: {schema: {$ref: "#/components/schemas/WidgetsApi"}}}}
components:
  schemas:
    WidgetsApi: {type: string}
)");
  const ts::TsNames names(model, false);
  const std::vector<ts::TsTagGroup> groups = ts::group_operations_by_tag(model.operations, names);
  using Row = std::tuple<std::string, std::string, std::string, std::string, std::size_t>;
  std::vector<Row> rows;
  for (const ts::TsTagGroup& g : groups) {
    rows.emplace_back(g.name, g.file, g.class_name, g.field, g.operations.size());
  }
  const std::vector<Row> expected = {
      {"Pet Store", "pet-store", "PetStoreApi", "petStore", 2},  // pet-store joins it
      {"default", "default", "DefaultApi", "default", 1},
      {"auth", "auth", "AuthApi", "auth2", 1},
      {"constructor", "constructor", "ConstructorApi", "constructor2", 1},
      {"2FA", "2fa", "Tag2faApi", "tag2fa", 1},
      {"!!!", "tag", "TagApi", "tag", 2},  // the tag "tag" has its file name
      {"Pets", "pets", "PetsApi", "pets", 2},
      {"baseUrl", "base-url", "BaseUrlApi", "baseUrl2", 1},
      {"x 1y", "x-1y", "X1yApi", "x1y", 1},
      {"x1y", "x1y", "X1yApi2", "x1y2", 1},
      {"Widgets", "widgets", "WidgetsApi2", "widgets", 1},
  };
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(ts::collect_tags(model.operations),
            (std::vector<std::string>{"Pet Store", "default", "auth", "constructor", "2FA", "!!!",
                                      "Pets", "baseUrl", "x 1y", "x1y", "Widgets"}));
}

}  // namespace
}  // namespace quillmere
