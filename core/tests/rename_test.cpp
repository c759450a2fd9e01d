/*
 * Tests for renaming schemas that were lifted out of an operation when an operation-name rule
 * shortens that operation's name. They also cover the general reference rewrite, rekeying the
 * schema map after ids change, and the writable type references an operation exposes. Small
 * builders assemble an ApiModel by hand: add keys each schema by its own id, and keys() reads the
 * map back in order while checking every key still equals its id. fastapi_model supplies one
 * operation whose body schema was synthesized from it, and strip_rule builds the rule most rename
 * tests apply.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ir/operation/walk.h"
#include "quillmere/core/case.h"
#include "ir/operation/name_rules.h"

namespace quillmere {
namespace {

// Shorthand for a by-name reference; after a rename, the tests compare stored references against
// these values.
TypeRef named(std::string name) { return TypeRef::named(std::move(name)); }

Property prop(TypeRef ref) {
  Property p;
  p.schema = std::move(ref);
  return p;
}

Parameter param(std::string name, TypeRef ref) {
  Parameter p;
  p.name = std::move(name);
  p.schema = std::move(ref);
  return p;
}

RequestBody body(TypeRef ref) {
  RequestBody b;
  b.schema = std::move(ref);
  return b;
}

// Properties are inserted in the order of the given list, and each value is wrapped with prop so
// only its schema is set.
TypeKind object_of(std::vector<std::pair<std::string, TypeRef>> props) {
  kind::Object o;
  for (auto& [name, ref] : props) o.properties.insert_or_assign(name, prop(std::move(ref)));
  return TypeKind{std::move(o)};
}

// The defaults give an Any kind and no synthesized_from, so schema(id) alone is a schema no
// operation produced. Passing an operation id as the third argument marks the schema as lifted
// from that operation.
Schema schema(std::string id, TypeKind kind = TypeKind{kind::Any{}},
              std::optional<std::string> synthesized_from = std::nullopt) {
  Schema s;
  s.id = std::move(id);
  s.kind = std::move(kind);
  s.synthesized_from = std::move(synthesized_from);
  return s;
}

// The id is copied into key before s is moved into the map, because reading s.id after the move
// would read a moved-from string.
void add(ApiModel& model, Schema s) {
  std::string key = s.id;
  model.schemas.insert_or_assign(std::move(key), std::move(s));
}

Operation operation(std::string id, std::string path, HttpMethod method) {
  Operation op;
  op.id = std::move(id);
  op.path = std::move(path);
  op.method = method;
  return op;
}

// Fails the current test for any entry whose key and id disagree, so every rename test that lists
// keys also checks that keys moved along with ids.
std::vector<std::string> keys(const ApiModel& model) {
  std::vector<std::string> out;
  for (const auto& [key, s] : model.schemas) {
    EXPECT_EQ(key, s.id);
    out.push_back(key);
  }
  return out;
}

// Used both as the operation's id and as the synthesized_from of its body schema, which ties the
// two together for the rename.
constexpr const char* kFastapiId = "read_items_items__get";

// One operation whose request body was lifted into "ReadItemsItemsGetBody".
ApiModel fastapi_model() {
  ApiModel model;
  add(model, schema("Pet"));
  add(model, schema("ReadItemsItemsGetBody", object_of({{"pet", named("Pet")}}), kFastapiId));
  Operation op = operation(kFastapiId, "/items/", HttpMethod::Get);
  op.request_body = body(named("ReadItemsItemsGetBody"));
  model.operations.push_back(std::move(op));
  return model;
}

// With an empty language list the rule applies in these tests. The first test shows that rules
// listing only Python, or Python and Typescript, are treated as not applicable.
OperationNameRule strip_rule(std::vector<Language> languages = {}) {
  return {std::move(languages), OperationNameRule::StripFastapiSuffix{}};
}

// Each rule set runs on a fresh copy of the same model and must succeed while leaving the model
// equal to the original.
TEST(RenameSynthesizedSchemas, NoApplicableRulesChangeNothing) {
  const ApiModel before = fastapi_model();
  for (const auto& rules : std::vector<std::vector<OperationNameRule>>{
           {},
           {strip_rule({Language::Python})},
           {strip_rule({Language::Python, Language::Typescript})},
       }) {
    ApiModel model = before;
    ASSERT_TRUE(rename_synthesized_schemas(model, rules).has_value());
    EXPECT_EQ(model, before);
  }
}

// The regex turns list_pets into listPets, but both give the upper-camel prefix ListPets. The body
// schema's name is therefore already right and nothing changes.
TEST(RenameSynthesizedSchemas, SameUpperCamelPrefixChangesNothing) {
  ApiModel model;
  add(model, schema("ListPetsBody", TypeKind{kind::Any{}}, "list_pets"));
  model.operations.push_back(operation("list_pets", "/pets", HttpMethod::Post));
  const ApiModel before = model;
  const std::vector<OperationNameRule> rules = {
      {{}, OperationNameRule::Regex{"_p", "P"}}};  // list_pets -> listPets
  ASSERT_TRUE(rename_synthesized_schemas(model, rules).has_value());
  EXPECT_EQ(model, before);
}

// The strip rule shortens the prefix ReadItemsItemsGet to ReadItems, so ReadItemsItemsGetBody
// becomes ReadItemsBody. It keeps its place after Pet and keeps its synthesized_from, and the
// request body reference follows it.
TEST(RenameSynthesizedSchemas, FollowsTheShortenedNameAndRewritesReferences) {
  ApiModel model = fastapi_model();
  ASSERT_TRUE(rename_synthesized_schemas(model, {strip_rule()}).has_value());
  EXPECT_EQ(keys(model), (std::vector<std::string>{"Pet", "ReadItemsBody"}));
  EXPECT_EQ(model.schemas.find("ReadItemsBody")->synthesized_from, kFastapiId);
  EXPECT_EQ(model.operations[0].request_body->schema, named("ReadItemsBody"));
  // Operation ids are never changed.
  EXPECT_EQ(model.operations[0].id, kFastapiId);
}

// A schema already named ReadItemsBody is added last. The renamed schema takes the first free
// suffix, 2, and stays ahead of the existing one in map order.
TEST(RenameSynthesizedSchemas, TakenNameGetsNumericSuffix) {
  ApiModel model = fastapi_model();
  add(model, schema("ReadItemsBody"));
  ASSERT_TRUE(rename_synthesized_schemas(model, {strip_rule()}).has_value());
  EXPECT_EQ(keys(model), (std::vector<std::string>{"Pet", "ReadItemsBody2", "ReadItemsBody"}));
  EXPECT_EQ(model.operations[0].request_body->schema, named("ReadItemsBody2"));
}

// A schema is renamed only when its synthesized_from is the operation's id and its name starts
// with the operation's old prefix. OtherBody lacks the prefix, ReadItemsItemsGetExtra has no
// synthesized_from, and ReadItemsItemsGetFoo names another operation, so all three keep their
// names.
TEST(RenameSynthesizedSchemas, OnlySchemasOfTheOperationWithTheOldPrefix) {
  ApiModel model = fastapi_model();
  // Lifted from the operation, but not named after it.
  add(model, schema("OtherBody", TypeKind{kind::Any{}}, kFastapiId));
  // Named after it, but not lifted from it.
  add(model, schema("ReadItemsItemsGetExtra"));
  add(model, schema("ReadItemsItemsGetFoo", TypeKind{kind::Any{}}, "another_op"));
  ASSERT_TRUE(rename_synthesized_schemas(model, {strip_rule()}).has_value());
  EXPECT_EQ(keys(model), (std::vector<std::string>{"Pet", "ReadItemsBody", "OtherBody",
                                                   "ReadItemsItemsGetExtra",
                                                   "ReadItemsItemsGetFoo"}));
}

// Both operations shorten to the same prefix ReadItems. The first schema gets ReadItemsBody and
// the second gets the suffix 2.
TEST(RenameSynthesizedSchemas, TwoOperationsWithOneNewName) {
  ApiModel model;
  add(model, schema("ReadItemsItemsGetBody", TypeKind{kind::Any{}}, "read_items_items__get"));
  add(model, schema("ReadItemsItemsPostBody", TypeKind{kind::Any{}}, "read_items_items__post"));
  model.operations.push_back(operation("read_items_items__get", "/items/", HttpMethod::Get));
  model.operations.push_back(operation("read_items_items__post", "/items/", HttpMethod::Post));
  ASSERT_TRUE(rename_synthesized_schemas(model, {strip_rule()}).has_value());
  EXPECT_EQ(keys(model), (std::vector<std::string>{"ReadItemsBody", "ReadItemsBody2"}));
}

TEST(RenameSynthesizedSchemas, MatchesAgainstTheNamesAtTheStart) {
  // a -> b and b -> c: "ABody" must not take "BBody", which is still taken
  // while the pass runs, and "BBody" is renamed from its original name.
  ApiModel model;
  add(model, schema("ABody", TypeKind{kind::Any{}}, "a"));
  add(model, schema("BBody", TypeKind{kind::Any{}}, "b"));
  add(model, schema("Holder", object_of({{"x", named("ABody")}, {"y", named("BBody")}})));
  model.operations.push_back(operation("a", "/a", HttpMethod::Get));
  model.operations.push_back(operation("b", "/b", HttpMethod::Get));
  // The b rule is listed first, yet each operation is matched against its own starting id and
  // never against another rule's output.
  const std::vector<OperationNameRule> rules = {
      {{}, OperationNameRule::Regex{"^b$", "c"}},
      {{}, OperationNameRule::Regex{"^a$", "b"}},
  };
  ASSERT_TRUE(rename_synthesized_schemas(model, rules).has_value());
  // ABody wants BBody, which the original schema still holds during the pass, so it gets BBody2
  // even though that schema ends up as CBody. Holder's two references follow both renames.
  EXPECT_EQ(keys(model), (std::vector<std::string>{"BBody2", "CBody", "Holder"}));
  const auto& holder = std::get<kind::Object>(model.schemas.find("Holder")->kind.v);
  EXPECT_EQ(holder.properties.find("x")->schema, named("BBody2"));
  EXPECT_EQ(holder.properties.find("y")->schema, named("CBody"));
}

// A regex matching the whole id maps all 2000 operations to "same". The schemas get SameBody, then
// SameBody2 and so on up to SameBody2000, in map order.
TEST(RenameSynthesizedSchemas, ManyOperationsRenamedToOneName) {
  ApiModel model;
  const int n = 2000;
  for (int i = 0; i < n; ++i) {
    const std::string id = "op_" + std::to_string(i);
    add(model, schema(to_upper_camel_case(id) + "Body", TypeKind{kind::Any{}}, id));
    model.operations.push_back(operation(id, "/x", HttpMethod::Get));
  }
  ASSERT_TRUE(rename_synthesized_schemas(model, {{{}, OperationNameRule::Regex{".*", "same"}}})
                  .has_value());
  const auto k = keys(model);
  ASSERT_EQ(k.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(k[0], "SameBody");
  EXPECT_EQ(k[1], "SameBody2");
  EXPECT_EQ(k[n - 1], "SameBody" + std::to_string(n));
}

// The second rule's pattern "(" does not compile. The call must return a configuration error
// naming the pattern and must leave the model equal to its copy, although the first rule alone
// would have renamed a schema.
TEST(RenameSynthesizedSchemas, BadRuleLeavesModelUnchanged) {
  ApiModel model = fastapi_model();
  model.operations.push_back(operation("second", "/s", HttpMethod::Get));
  const ApiModel before = model;
  const std::vector<OperationNameRule> rules = {strip_rule(),
                                                {{}, OperationNameRule::Regex{"(", "x"}}};
  auto status = rename_synthesized_schemas(model, rules);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().display(),
            "invalid configuration: invalid operation-name regex \"(\": missing ): (");
  EXPECT_EQ(model, before);
}

// ---------------------------------------------------------------- rename_schemas

TEST(RenameSchemas, RewritesEveryKindOfReference) {
  // Places one reference to Old in every position a TypeRef can occupy. These are union variants
  // and discriminator mapping values, object properties and additional properties, inline schemas,
  // instance arguments, allOf, anyOf, alias, tuple, nested nullable, model instantiations, and
  // operation parameters, responses and response headers. Env is renamed as well to check instance
  // targets, and Absent names no schema, so its entry has no effect.
  ApiModel model;
  add(model, schema("Old"));
  add(model, schema("Env"));  // a generic envelope
  add(model, schema("Keep"));

  kind::OneOf one_of;
  one_of.variants = {named("Old"), named("Keep")};
  one_of.discriminator = Discriminator{"kind", {}};
  one_of.discriminator->mapping.insert_or_assign("Old", "Old");  // keys stay
  one_of.discriminator->mapping.insert_or_assign("keep", "Keep");
  add(model, schema("Union", TypeKind{std::move(one_of)}));

  kind::Object obj;
  obj.properties.insert_or_assign("p", prop(named("Old")));
  obj.additional.v = AdditionalProperties::Schema{named("Old")};
  Schema inline_schema = schema("InlineId", TypeKind{kind::Array{named("Old"), {}}});
  obj.properties.insert_or_assign("inline", prop(TypeRef::inline_schema(inline_schema)));
  OrderedMap<TypeRef> args;
  args.insert_or_assign("T", named("Old"));
  obj.properties.insert_or_assign("inst", prop(TypeRef::instance("Env", std::move(args))));
  add(model, schema("Obj", TypeKind{std::move(obj)}));

  add(model, schema("All", TypeKind{kind::AllOf{{named("Keep"), named("Old")}}}));
  add(model, schema("AnyOf", TypeKind{kind::AnyOf{{named("Old")}}}));
  add(model, schema("Alias", TypeKind{kind::Alias{named("Old")}}));
  add(model, schema("Tuple", TypeKind{kind::Tuple{{named("Keep"), named("Old")}}}));
  // nullable is looked through, also twice
  add(model, schema("Nullable",
                    TypeKind{kind::Nullable{TypeKind{kind::Nullable{
                        TypeKind{kind::Array{named("Old"), {}}}}}}}));

  OrderedMap<TypeRef> inst_args;
  inst_args.insert_or_assign("T", named("Old"));
  model.instantiations.insert_or_assign("EnvOfOld", TypeRef::instance("Env", std::move(inst_args)));

  Operation op = operation("op", "/p", HttpMethod::Get);
  op.parameters.query.push_back(param("q", named("Old")));
  op.responses.success.schema = named("Old");
  Response err;
  err.status = 404;
  err.headers.insert_or_assign("X-H", param("X-H", named("Old")));
  op.responses.errors.push_back(err);
  model.operations.push_back(std::move(op));

  rename_schemas(model, {{"Old", "New"}, {"Env", "Envelope"}, {"Absent", "Nothing"}});

  // Renamed schemas keep their positions in the map; only their keys and ids change.
  EXPECT_EQ(keys(model), (std::vector<std::string>{"New", "Envelope", "Keep", "Union", "Obj", "All",
                                                   "AnyOf", "Alias", "Tuple", "Nullable"}));
  const auto& u = std::get<kind::OneOf>(model.schemas.find("Union")->kind.v);
  EXPECT_EQ(u.variants, (std::vector<TypeRef>{named("New"), named("Keep")}));
  EXPECT_EQ(*u.discriminator->mapping.find("Old"), "New");
  EXPECT_EQ(*u.discriminator->mapping.find("keep"), "Keep");
  EXPECT_EQ(u.discriminator->property_name, "kind");

  const auto& o = std::get<kind::Object>(model.schemas.find("Obj")->kind.v);
  EXPECT_EQ(o.properties.find("p")->schema, named("New"));
  EXPECT_EQ(std::get<AdditionalProperties::Schema>(o.additional.v).schema, named("New"));
  const auto& inl = std::get<InlineRef>(o.properties.find("inline")->schema.v);
  // The inline schema's own id is not in the rename map and stays InlineId, while the references
  // inside it are rewritten.
  EXPECT_EQ(inl.schema->id, "InlineId");
  EXPECT_EQ(std::get<kind::Array>(inl.schema->kind.v).items, named("New"));
  const auto& inst = std::get<TypeInstance>(o.properties.find("inst")->schema.v);
  // An instance target names a schema, so Env becomes Envelope. Argument names such as T are not
  // schema names and stay as they are.
  EXPECT_EQ(inst.target, "Envelope");
  EXPECT_EQ(inst.args.entry(0).first, "T");
  EXPECT_EQ(inst.args.entry(0).second, named("New"));

  EXPECT_EQ(std::get<kind::AllOf>(model.schemas.find("All")->kind.v).parts,
            (std::vector<TypeRef>{named("Keep"), named("New")}));
  EXPECT_EQ(std::get<kind::AnyOf>(model.schemas.find("AnyOf")->kind.v).variants,
            std::vector<TypeRef>{named("New")});
  EXPECT_EQ(std::get<kind::Alias>(model.schemas.find("Alias")->kind.v).target, named("New"));
  EXPECT_EQ(std::get<kind::Tuple>(model.schemas.find("Tuple")->kind.v).items,
            (std::vector<TypeRef>{named("Keep"), named("New")}));
  const auto& n1 = std::get<kind::Nullable>(model.schemas.find("Nullable")->kind.v);
  const auto& n2 = std::get<kind::Nullable>(n1.inner->v);
  EXPECT_EQ(std::get<kind::Array>(n2.inner->v).items, named("New"));

  // The instantiation key EnvOfOld is kept; only the TypeRef stored under it is rewritten.
  ASSERT_EQ(model.instantiations.size(), 1u);
  EXPECT_EQ(model.instantiations.entry(0).first, "EnvOfOld");
  const auto& mi = std::get<TypeInstance>(model.instantiations.entry(0).second.v);
  EXPECT_EQ(mi.target, "Envelope");
  EXPECT_EQ(mi.args.entry(0).second, named("New"));

  const Operation& got = model.operations[0];
  EXPECT_EQ(got.parameters.query[0].schema, named("New"));
  EXPECT_EQ(*got.responses.success.schema, named("New"));
  EXPECT_EQ(got.responses.errors[0].headers.find("X-H")->schema, named("New"));
}

TEST(RenameSchemas, EmptyMapChangesNothing) {
  ApiModel model = fastapi_model();
  // A key that differs from its id stays as it is when nothing is renamed.
  model.schemas.entry(0).second.id = "Other";
  const ApiModel before = model;
  // The mismatched key survives an empty rename map. This test avoids keys(), which would flag
  // that key as a failure.
  rename_schemas(model, {});
  EXPECT_EQ(model, before);
}

// Wraps the reference in 2000 levels of arrays of inline schemas, then walks the same 2000 levels
// down to confirm the innermost reference was rewritten.
TEST(RenameSchemas, RewritesThroughDeepNesting) {
  TypeKind k{kind::Array{named("Old"), {}}};
  const int depth = 2000;
  for (int i = 0; i < depth; ++i)
    k = TypeKind{kind::Array{TypeRef::inline_schema(schema("S", std::move(k))), {}}};
  ApiModel model;
  add(model, schema("Old"));
  add(model, schema("Deep", std::move(k)));
  rename_schemas(model, {{"Old", "New"}});
  const TypeKind* cur = &model.schemas.find("Deep")->kind;
  for (int i = 0; i < depth; ++i)
    cur = &std::get<InlineRef>(std::get<kind::Array>(cur->v).items.v).schema->kind;
  EXPECT_EQ(std::get<kind::Array>(cur->v).items, named("New"));
}

// B's id is changed to Renamed while its key stays B. rekey_schema_map must move the entry to the
// key Renamed in the same position, and a lookup of B must then find nothing.
TEST(RekeySchemaMap, KeysFollowIdsInPlace) {
  OrderedMap<Schema> schemas;
  schemas.insert_or_assign("A", schema("A"));
  schemas.insert_or_assign("B", schema("Renamed"));
  schemas.insert_or_assign("C", schema("C"));
  rekey_schema_map(schemas);
  ASSERT_EQ(schemas.size(), 3u);
  EXPECT_EQ(schemas.entry(0).first, "A");
  EXPECT_EQ(schemas.entry(1).first, "Renamed");
  EXPECT_EQ(schemas.entry(2).first, "C");
  EXPECT_NE(schemas.find("Renamed"), nullptr);
  EXPECT_EQ(schemas.find("B"), nullptr);
}

// The slots are filled in an order different from the expected output, which shows the reported
// order is fixed. It runs path, query and header parameters, then the body, the success schema and
// its headers, other 2xx responses, each error followed by its headers, and the default response
// last. The other_2xx response has no schema, so only its header appears, and error headers B and
// A keep insertion order rather than being sorted.
TEST(OperationTypeRefs, FixedOrderAndWritableHandles) {
  Operation op = operation("op", "/p", HttpMethod::Post);
  op.parameters.header.push_back(param("h", named("header")));
  op.parameters.path.push_back(param("p1", named("path1")));
  op.parameters.path.push_back(param("p2", named("path2")));
  op.parameters.query.push_back(param("q", named("query")));
  op.request_body = body(named("body"));
  op.responses.success.schema = named("success");
  op.responses.success.headers.insert_or_assign("S", param("S", named("successHeader")));
  Response other;
  other.headers.insert_or_assign("O", param("O", named("otherHeader")));  // no schema
  op.responses.other_2xx.push_back(other);
  Response e1;
  e1.schema = named("error1");
  e1.headers.insert_or_assign("B", param("B", named("error1B")));
  e1.headers.insert_or_assign("A", param("A", named("error1A")));
  op.responses.errors.push_back(e1);
  Response e2;
  e2.schema = named("error2");
  op.responses.errors.push_back(e2);
  Response d;
  d.schema = named("default");
  op.responses.default_response = d;

  std::vector<std::string> names;
  for (TypeRef* ref : operation_type_refs(op)) names.push_back(std::get<NamedRef>(ref->v).name);
  EXPECT_EQ(names, (std::vector<std::string>{"path1", "path2", "query", "header", "body", "success",
                                             "successHeader", "otherHeader", "error1", "error1B",
                                             "error1A", "error2", "default"}));

  // The returned pointers write through, so assigning to them changes the references stored in the
  // operation.
  for (TypeRef* ref : operation_type_refs(op)) *ref = named("X");
  EXPECT_EQ(op.parameters.path[1].schema, named("X"));
  EXPECT_EQ(op.responses.default_response->schema, named("X"));

  // An operation with no parameters, body or response schemas yields an empty list.
  Operation bare = operation("bare", "/", HttpMethod::Get);
  EXPECT_TRUE(operation_type_refs(bare).empty());
}

}  // namespace
}  // namespace quillmere
