/*
 * Tests the TypeScript side of the IR. It covers how type references render to text and imports,
 * how object index signatures and property keys are written, and how TsNames assigns each schema a
 * type name, file stem and schema constant. It also covers which schemas the name table marks as
 * recursive or annotated, and whether a JSON example fits a type. Each test builds an ApiModel
 * from the types_support helpers and constructs TsNames over it with zod off or on. It then
 * compares rendered strings or flags against fixed expectations.
 */
#include "types/ts_type.h"

#include <gtest/gtest.h>

#include <string>

#include "quillmere/core/json_text.h"
#include "types/ts_names.h"
#include "types/value_fit.h"
#include "types_support.h"

namespace quillmere::ts {
namespace {

using namespace testing;

// Joins the entries as "Name<-stem " in the map's iteration order, so an equality check also
// checks the order. The expectations below show that order as sorted by name.
std::string imports_text(const TsImports& imports) {
  std::string out;
  for (const auto& [name, stem] : imports.types) out += name + "<-" + stem + " ";
  return out;
}

TEST(TsTypes, ReferencesArraysAndKinds) {
  const ApiModel model;
  const TsNames names(model, false);
  struct Case {
    TypeRef ref;
    std::string text;
  };
  // Two identical variants collapse to a single member, so this renders as "Pet" rather than "Pet
  // | Pet".
  kind::OneOf two_pets{{named("Pet"), named("Pet")}, std::nullopt};
  kind::OneOf a_or_b{{named("A"), named("B")}, std::nullopt};
  // The arrays here show "[]" after element text with no spaces and Array<...> around unions,
  // object literals and two-argument instances. An empty OneOf or empty enum renders as never, an
  // empty AllOf as unknown, and a one-member AllOf as its member without parentheses. Enum values
  // render as JSON literals joined by " | ".
  const Case cases[] = {
      {named("pet_store"), "PetStore"},
      {array_of(named("Pet")), "Pet[]"},
      {array_of(array_of(str())), "string[][]"},
      {array_of(inl(K(nullable(K(kind::String{}))))), "Array<string | null>"},
      {array_of(inl(K(object({{"a", prop(str(), true)}})))), "Array<{ a: string }>"},
      {array_of(instance("page", {{"T", named("Pet")}})), "Page<Pet>[]"},
      {array_of(instance("pair", {{"A", named("A")}, {"B", named("B")}})), "Array<Pair<A, B>>"},
      // An instance without arguments is a plain name: "Page<>" does not parse.
      {instance("page", {}), "Page"},
      {inl(K(object({}, forbidden()))), "Record<string, unknown>"},
      {inl(K(object({}, additional_schema(integer())))), "Record<string, number>"},
      {inl(K(two_pets)), "Pet"},
      {inl(K(kind::OneOf{})), "never"},
      {inl(K(kind::AllOf{})), "unknown"},
      {inl(K(nullable(K(a_or_b)))), "A | B | null"},
      // An intersection keeps a union member together.
      {inl(K(kind::AllOf{{inl(K(a_or_b)), named("c")}})), "(A | B) & C"},
      {inl(K(kind::AllOf{{inl(K(enumeration({"x|y", "z"}, K(kind::String{})))), named("c")}})),
       "(\"x|y\" | \"z\") & C"},
      {inl(K(kind::AllOf{{inl(K(object({{"a", prop(inl(K(a_or_b)), true)}}))), named("c")}})),
       "{ a: A | B } & C"},
      {inl(K(kind::AllOf{{inl(K(a_or_b))}})), "A | B"},
      {inl(K(enumeration({"a", 1, nullptr}, K(kind::String{})))), "\"a\" | 1 | null"},
      {inl(K(enumeration({}, K(kind::String{})))), "never"},
      {inl(K(enumeration({JsonValue::Array{1, 2}}, K(kind::Integer{})))), "[1,2]"},
      {inl(K(kind::Tuple{})), "[]"},
      {inl(K(kind::Tuple{{str(), named("Pet")}})), "[string, Pet]"},
      {inl(K(kind::TypeParam{"page_size"})), "PageSize"},
      {inl(K(object({{"id", prop(integer(), true)}, {"note", prop(str(), false)}},
                    additional_schema(str())))),
       "{ id: number; note?: string; [key: string]: string | number | undefined }"},
  };
  // The failure message prints the expected text, so a failing row can be found in the table.
  for (const auto& c : cases) EXPECT_EQ(render_ts_type_ref(c.ref, names).text, c.text) << c.text;
}

// A snake_case name becomes a PascalCase type name with a kebab-case stem. An instance imports its
// target and every argument.
TEST(TsTypes, ImportsOfNamedReferencesAndInstances) {
  const ApiModel model;
  const TsNames names(model, false);
  EXPECT_EQ(imports_text(render_ts_type_ref(named("pet_store"), names).imports), "PetStore<-pet-store ");
  EXPECT_EQ(imports_text(render_ts_type_ref(instance("page", {{"T", named("zebra")}, {"U", named("apple")}}), names).imports),
            "Apple<-apple Page<-page Zebra<-zebra ");
}

TEST(TsTypes, WithZodARequiredPropertyAdmittingUndefinedIsOptional) {
  const ApiModel model;
  const auto holder = inl(K(object({{"value", prop(inl(K(kind::Any{})), true)},
                                    {"either", prop(inl(K(kind::OneOf{{str(), inl(K(kind::Any{}))}, {}})), true)},
                                    {"id", prop(str(), true)}})));
  EXPECT_EQ(render_ts_type_ref(holder, TsNames(model, false)).text,
            "{ value: unknown; either: string | unknown; id: string }");
  // With zod on, "value" (Any renders as unknown) and "either" (a union with unknown) admit
  // undefined and get "?", while "id" stays required.
  EXPECT_EQ(render_ts_type_ref(holder, TsNames(model, true)).text,
            "{ value?: unknown; either?: string | unknown; id: string }");
}

// Unlike the "page" row in the first table, where page is absent from the model, this page schema
// declares two type parameters. Each missing argument is filled with unknown, while plain declares
// none and stays bare.
TEST(TsTypes, InstancesWithoutArguments) {
  ApiModel model;
  model.schemas.insert_or_assign("page", schema("page", K(kind::TypeParam{"item"}), {"item", "key"}));
  model.schemas.insert_or_assign("plain", schema("plain", K(kind::String{})));
  const TsNames names(model, false);
  EXPECT_EQ(render_ts_type_ref(instance("plain", {}), names).text, "Plain");
  EXPECT_EQ(render_ts_type_ref(instance("page", {}), names).text, "Page<unknown, unknown>");
}

// The signature lists the additional type first, then each property type not yet listed, plus
// undefined for an optional property. Here that is string (additional), number (id), undefined
// (note; its string is already there) and string[] (tags).
TEST(TsTypes, IndexSignatureAdmitsEveryPropertyType) {
  const ApiModel model;
  const TsNames names(model, false);
  auto with_props = object({{"id", prop(integer(), true)},
                            {"note", prop(str(), false)},
                            {"tags", prop(array_of(str()), false)}},
                           additional_schema(str()));
  EXPECT_EQ(render_ts_index_signature(with_props, names)->text, "string | number | undefined | string[]");
  // With no additional schema the optional result is empty, so no signature is written.
  EXPECT_FALSE(render_ts_index_signature(object({{"id", prop(integer(), true)}}), names));
}

TEST(TsTypes, PropertyKeysAndTypeParams) {
  // Identifiers, including ones starting with _ or $ and reserved words, stay bare.
  for (const char* bare : {"name", "_id", "$ref", "default", "class"}) EXPECT_EQ(ts_property_key(bare), bare);
  // Any other key is quoted as a JSON-style string. A quote, backslash and newline get backslash
  // escapes, while the form feed becomes \x0c.
  const std::pair<std::string, std::string> quoted[] = {
      {"x-rate-limit", "\"x-rate-limit\""}, {"1st", "\"1st\""}, {"first name", "\"first name\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},         {"", "\"\""},       {"a\"b\\c\nd\fe", "\"a\\\"b\\\\c\\nd\\x0ce\""},
  };
  for (const auto& [in, out] : quoted) EXPECT_EQ(ts_property_key(in), out);
  // Parameter names are PascalCased, and an empty list renders as nothing rather than "<>".
  EXPECT_EQ(render_ts_type_params({"item", "page_size"}), "<Item, PageSize>");
  EXPECT_EQ(render_ts_type_params({}), "");
}

// into holds B<-b and from holds A<-a and B<-b2. After the merge B takes the incoming stem b2, and
// the flag set on from carries over.
TEST(TsTypes, ImportsMergeKeepsOrderAndTakesTheIncomingStem) {
  TsImports into = ts_imports_for_model("B", "b");
  TsImports from = ts_imports_for_model("A", "a");
  from.types["B"] = "b2";
  from.uses_parse_response = true;
  ts_imports_merge(into, std::move(from));
  EXPECT_EQ(imports_text(into), "A<-a B<-b2 ");
  EXPECT_TRUE(into.uses_parse_response);
}

TEST(TsNamesTable, ValidDistinctNamesThatKeepThePlainCase) {
  ApiModel model;
  for (const char* n : {"pet_store", "PetStore", "2fa", "!!!", "Client", "Pet", "pet_schema", "Index", "Con"})
    model.schemas.insert_or_assign(n, schema(n, K(kind::String{})));
  // One row joins a schema's type name, file stem and schema constant for a single comparison.
  auto row = [](const TsNames& names, const char* n) {
    const TsSchemaNames& s = names.of(n);
    return s.type_name + " " + s.file_stem + " " + s.schema_const;
  };
  const TsNames plain(model, false);
  EXPECT_EQ(row(plain, "pet_store"), "PetStore pet-store PetStoreSchema");
  // "PetStore" derives the same names as pet_store, which is inserted first and keeps them, so
  // this one gets the suffix 2 in all three.
  EXPECT_EQ(row(plain, "PetStore"), "PetStore2 pet-store2 PetStore2Schema");
  // The identifiers get a leading underscore because they may not start with a digit, while the
  // file stem keeps "2fa".
  EXPECT_EQ(row(plain, "2fa"), "_2fa 2fa _2faSchema");
  EXPECT_EQ(row(plain, "!!!"), "Model model ModelSchema");
  // Client and the stems index and con are taken, so Client's type name is suffixed but its stem
  // is not. Index and Con keep their type names and only their stems become index2 and con2.
  EXPECT_EQ(row(plain, "Client"), "Client2 client Client2Schema");
  EXPECT_EQ(row(plain, "Pet"), "Pet pet PetSchema");
  EXPECT_EQ(row(plain, "pet_schema"), "PetSchema pet-schema PetSchemaSchema");
  EXPECT_EQ(row(plain, "Index"), "Index index2 IndexSchema");
  EXPECT_EQ(row(plain, "Con"), "Con con2 ConSchema");
  // With zod on a type name may not be another schema's constant.
  const TsNames zod(model, true);
  // Pet's constant is PetSchema, so pet_schema's type name moves to PetSchema2 and its constant
  // follows.
  EXPECT_EQ(row(zod, "pet_schema"), "PetSchema2 pet-schema PetSchema2Schema");
  // A name the model does not hold gets the derived names.
  EXPECT_EQ(row(zod, "other_thing"), "OtherThing other-thing OtherThingSchema");
}

TEST(TsNamesTable, RecursionCountsAdditionalProperties) {
  ApiModel model;
  // tree reaches itself only through its additional-properties schema, and that still counts as
  // recursion.
  model.schemas.insert_or_assign("tree", schema("tree", K(object({}, additional_schema(named("tree"))))));
  model.schemas.insert_or_assign("a", schema("a", K(object({{"b", prop(named("b"), false)}}))));
  // b reaches a only as an argument of the page instance, which closes the a -> b -> a cycle.
  model.schemas.insert_or_assign("b", schema("b", K(kind::Array{instance("page", {{"T", named("a")}}), {}})));
  model.schemas.insert_or_assign("leaf", schema("leaf", K(object({{"a", prop(named("a"), false)}}))));
  const TsNames names(model, true);
  EXPECT_EQ(names.recursive(), (std::set<std::string>{"a", "b", "tree"}));
  // Schemas on one cycle share its number; the others have none.
  EXPECT_EQ(names.cycle_of("a"), names.cycle_of("b"));
  EXPECT_NE(names.cycle_of("a"), names.cycle_of("tree"));
  for (const char* name : {"a", "tree"}) EXPECT_NE(names.cycle_of(name), TsNames::kNoCycle) << name;
  // leaf refers into the cycle but is not on it, and names missing from the model also get
  // kNoCycle.
  for (const char* name : {"leaf", "page", "unknown"})
    EXPECT_EQ(names.cycle_of(name), TsNames::kNoCycle) << name;
}

TEST(TsNamesTable, SchemasWithHugeInferredTypesAreAnnotated) {
  // Each level refers to the one below three times, so its inferred zod
  // type triples; the first level past the limit is annotated and cuts the
  // growth for the levels above.
  ApiModel model;
  std::vector<std::pair<std::string, Property>> leaf;
  for (int i = 0; i < 40; ++i) leaf.emplace_back("property_" + std::to_string(i), prop(str(), false));
  model.schemas.insert_or_assign("level0", schema("level0", K(object(leaf))));
  for (int i = 1; i < 10; ++i) {
    const std::string below = "level" + std::to_string(i - 1), name = "level" + std::to_string(i);
    model.schemas.insert_or_assign(
        name, schema(name, K(object({{"a", prop(named(below), false)},
                                     {"b", prop(named(below), false)},
                                     {"c", prop(named(below), false)}}))));
  }
  const TsNames names(model, true);
  // Each level refers only to the level below, so no schema is recursive despite the size.
  EXPECT_TRUE(names.recursive().empty());
  // Only level4 is listed. Levels 5 to 9 build on the annotated level4 and stay under the limit.
  EXPECT_EQ(names.annotated(), (std::set<std::string>{"level4"}));
}

TEST(ValueFit, KindsBoundsAndKeys) {
  ApiModel model;
  model.schemas.insert_or_assign(
      "pet", schema("pet", K(object({{"id", prop(integer(), true)}, {"name", prop(str(), false)}}))));
  kind::Integer bounded;
  bounded.constraints.minimum = 1;
  bounded.constraints.maximum = 10;
  kind::String short_text;
  short_text.constraints.max_length = 2;
  struct Case {
    JsonValue value;
    TypeRef type;
    bool fits;
  };
  // An integer accepts 3.0 but not 2.5. String length counts UTF-16 units, so a four-byte
  // character is two units and fits a maximum of 2. A missing required key or a wrongly typed
  // value fails an object. Enum values compare numerically (1.0 matches 1). A type parameter or an
  // unknown instance fits nothing, and an empty array fits any array.
  const Case cases[] = {
      {10, integer(), true},
      {3.0, integer(), true},
      {2.5, integer(), false},
      {"ten", integer(), false},
      {0, inl(K(bounded)), false},
      {5, inl(K(bounded)), true},
      {"\xF0\x9F\x98\x80", inl(K(short_text)), true},  // two UTF-16 units
      {"abc", inl(K(short_text)), false},
      {nullptr, inl(K(nullable(K(kind::String{})))), true},
      {nullptr, str(), false},
      {JsonValue::Object{{"id", 1}}, named("pet"), true},
      {JsonValue::Object{{"name", "x"}}, named("pet"), false},
      {JsonValue::Object{{"id", "1"}}, named("pet"), false},
      {1.0, inl(K(enumeration({1, 2}, K(kind::Integer{})))), true},
      {3, inl(K(enumeration({1, 2}, K(kind::Integer{})))), false},
      {1, inl(K(kind::TypeParam{"T"})), false},
      {1, instance("missing", {}), false},
      {JsonValue::Array{}, array_of(str()), true},
  };
  // The failure message prints the value as compact JSON.
  for (const auto& c : cases)
    EXPECT_EQ(value_fits(c.value, c.type, model, ExtraKeys::Allowed), c.fits) << json_compact(c.value);
  const JsonValue extra = JsonValue::Object{{"id", 1}, {"other", 2}};
  EXPECT_TRUE(value_fits(extra, named("pet"), model, ExtraKeys::Allowed));
  // The undeclared "other" key passes with ExtraKeys::Allowed and fails the same object with
  // ExtraKeys::Refused.
  EXPECT_FALSE(value_fits(extra, named("pet"), model, ExtraKeys::Refused));
}

}  // namespace
}  // namespace quillmere::ts
