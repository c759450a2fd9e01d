/*
 * Checks the zod expression renderer by comparing its exact output text with expected source for
 * type references, kinds, enums, defaults, numbers and JSON values. Each test builds an ApiModel,
 * wraps it in TsNames, and calls a render function: render_zod_ref and render_zod_schema return
 * text plus imports, and zod_schema_ref appends to a caller's import map. The import map links
 * each schema constant to the file stem it comes from. Schemas registered in the model are the
 * only ones whose references can differ from the unregistered names used elsewhere.
 */
#include "zod/zod_expr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "types/ts_names.h"
#include "types_support.h"

namespace quillmere::ts {
namespace {

using namespace testing;

// Joins the map as "name<-stem " pairs in key order, with a trailing space after each pair; an
// empty map gives an empty string.
std::string imports_text(const std::map<std::string, std::string>& imports) {
  std::string out;
  for (const auto& [name, stem] : imports) out += name + "<-" + stem + " ";
  return out;
}

// Takes the kind by value, lets the caller's lambda set fields on its constraints, then wraps it
// as an inline reference, so one case line can set several constraints.
TypeRef with_constraints(auto k, auto set) {
  set(k.constraints);
  return inl(K(std::move(k)));
}

TEST(ZodExpressions, KindsAndReferences) {
  ApiModel model;
  // Registers "pet" so its name resolves through the model; "pet_store" stays unregistered, and
  // both still render as lazy references here.
  model.schemas.insert_or_assign("pet", schema("pet", K(object({{"id", prop(integer(), true)}}))));
  const TsNames names(model, true);
  kind::String uuid;
  uuid.format = StringFormat::Uuid;
  uuid.constraints.min_length = 1;
  kind::String date;
  date.format = StringFormat::Date;
  kind::String date_time;
  date_time.format = StringFormat::DateTime;
  kind::String pattern;
  // This slash is unescaped and the next pattern's is escaped, yet both must render as /^a\/b$/,
  // so the slash is escaped once and never doubled.
  pattern.constraints.pattern = "^a/b$";
  kind::String escaped;
  escaped.constraints.pattern = "^a\\/b$";
  kind::String multiline;
  multiline.constraints.pattern = "a\nb\rc\xE2\x80\xA8" "d\xE2\x80\xA9";
  kind::String empty_pattern;
  // An empty pattern must not become "//", which JavaScript reads as a comment, so the expected
  // text is /(?:)/.
  empty_pattern.constraints.pattern = "";
  kind::String foreign;
  foreign.constraints.pattern = "(?i)^[\\p{L}]+$";
  foreign.constraints.min_length = 2;
  // JavaScript reads "\\k" as "k" where the pattern names no group;
  // TypeScript's checker reads "\\k<a>" as a reference to a missing group.
  kind::String group_reference;
  group_reference.constraints.pattern = "^\\k<a>$";
  kind::String named_reference;
  // Once the pattern defines group a, the same \k<a> is valid and the regex is kept.
  named_reference.constraints.pattern = "^(?<a>x)\\k<a>$";
  kind::String letter_k;
  // Here \k is not followed by a group name, so the regex is kept.
  letter_k.constraints.pattern = "^\\k[<]$";
  struct Case {
    TypeRef ref;
    std::string text;
  };
  // Each case pairs a reference with the full text it must render to. For example, the bounds case
  // expects .lte before .lt, and 1e300 written as 1 followed by 300 zeros.
  const Case cases[] = {
      {named("pet_store"), "z.lazy(() => PetStoreSchema)"},
      {instance("page", {{"T", named("pet")}}), "PageSchema(PetSchema)"},
      {instance("page", {{"T", str()}}), "PageSchema(z.string())"},
      {with_constraints(kind::Integer{}, [](auto& c) { c.minimum = 1; c.maximum = 10.5; c.multiple_of = 2; }),
       "z.number().int().gte(1).lte(10.5).multipleOf(2)"},
      {with_constraints(kind::Number{}, [](auto& c) { c.exclusive_minimum = 0; }), "z.number().gt(0)"},
      {with_constraints(kind::Number{}, [](auto& c) { c.exclusive_maximum = 0.0000001; c.maximum = 1e300; }),
       "z.number().lte(1" + std::string(300, '0') + ").lt(0.0000001)"},
      {inl(K(uuid)), "z.string().uuid().min(1)"},
      {inl(K(date)), "z.string()"},
      {inl(K(date_time)), "z.string().datetime({ offset: true })"},
      {inl(K(pattern)), "z.string().regex(/^a\\/b$/)"},
      {inl(K(escaped)), "z.string().regex(/^a\\/b$/)"},
      {inl(K(multiline)), "z.string().regex(/a\\nb\\rc\\u2028d\\u2029/)"},
      {inl(K(empty_pattern)), "z.string().regex(/(?:)/)"},
      // A pattern JavaScript cannot read is not checked.
      {inl(K(foreign)), "z.string().min(2)"},
      // Nor a pattern TypeScript's checker refuses.
      {inl(K(group_reference)), "z.string()"},
      {inl(K(named_reference)), "z.string().regex(/^(?<a>x)\\k<a>$/)"},
      {inl(K(letter_k)), "z.string().regex(/^\\k[<]$/)"},
      {inl(K(kind::Array{str(), {1, std::nullopt, false}})), "z.array(z.string()).min(1)"},
      {inl(K(object({{"id", prop(integer(), true)}, {"name", prop(str(), false)}, {"size", prop(integer(), false, 10)}}))),
       "z.object({ id: z.number().int(), name: z.string().optional(), size: z.number().int().default(10) })"},
      {inl(K(object({{"id", prop(integer(), true)}}, additional_schema(str())))),
       "z.object({ id: z.number().int() }).catchall(z.string())"},
      {inl(K(object({{"id", prop(integer(), true)}}, forbidden()))), "z.object({ id: z.number().int() })"},
      {inl(K(object({{"x-id", prop(str(), true)}}))), "z.object({ \"x-id\": z.string() })"},
      // A property named like an inherited member: only own keys are read.
      {inl(K(object({{"toString", prop(str(), false)}}, additional_schema(str())))),
       "z.preprocess((data) => (typeof data === \"object\" && data !== null && !Array.isArray(data) ? "
       "Object.assign(Object.create(null), data) : data), z.object({ toString: z.string().optional() })"
       ".catchall(z.string()))"},
      {inl(K(object({}, forbidden()))), "z.object({})"},
      // A free-form object keeps its keys.
      {inl(K(object({}))), "z.record(z.string(), z.unknown())"},
      {inl(K(object({}, additional_schema(inl(K(kind::Number{})))))), "z.record(z.string(), z.number())"},
      {inl(K(kind::OneOf{{named("pet")}, std::nullopt})), "z.lazy(() => PetSchema)"},
      {inl(K(kind::OneOf{})), "z.never()"},
      {inl(K(kind::AllOf{{named("a"), named("b")}})), "z.lazy(() => ASchema).and(z.lazy(() => BSchema))"},
      {inl(K(kind::AllOf{})), "z.unknown()"},
      {inl(K(nullable(K(object({{"a", prop(str(), true)}}))))), "z.object({ a: z.string() }).nullable()"},
      {inl(K(kind::Tuple{})), "z.tuple([])"},
      {inl(K(kind::TypeParam{"page_size"})), "pageSize"},
      {inl(K(kind::TypeParam{"default"})), "_default"},
  };
  // Streams the expected text on failure so the failing case can be identified.
  for (const auto& c : cases) EXPECT_EQ(render_zod_ref(c.ref, names).text, c.text) << c.text;
  // The stem uses the kebab form, so "pet_store" imports from pet-store.
  EXPECT_EQ(imports_text(render_zod_ref(named("pet_store"), names).imports), "PetStoreSchema<-pet-store ");
  // An instance imports both its factory and each argument's schema, listed in key order.
  EXPECT_EQ(imports_text(render_zod_ref(instance("page", {{"T", named("pet")}}), names).imports),
            "PageSchema<-page PetSchema<-pet ");
}

// An enum's values decide its output, not its base kind. All strings give z.enum, and a single
// value gives z.literal. An empty list gives z.never(). Any mix, even under a String kind, gives a
// union of literals, with arrays as tuples and objects as strict objects.
TEST(ZodExpressions, EnumsNeverMixKinds) {
  const ApiModel model;
  const TsNames names(model, true);
  struct Case {
    TypeKind kind;
    std::string text;
  };
  const Case cases[] = {
      {K(enumeration({"a", "b"}, K(kind::String{}))), "z.enum([\"a\", \"b\"])"},
      {K(enumeration({1, 2}, K(kind::Integer{}))), "z.union([z.literal(1), z.literal(2)])"},
      {K(enumeration({1}, K(kind::Integer{}))), "z.literal(1)"},
      {K(enumeration({}, K(kind::String{}))), "z.never()"},
      // null makes a string enum nullable; other values need literals.
      {K(enumeration({"a", nullptr}, K(kind::String{}))), "z.enum([\"a\"]).nullable()"},
      {K(enumeration({nullptr}, K(kind::String{}))), "z.null()"},
      // A nullable kind around such an enum (or around a nullable kind)
      // adds no second .nullable(); around any other kind it adds one.
      {K(nullable(K(enumeration({"a", nullptr}, K(kind::String{}))))), "z.enum([\"a\"]).nullable()"},
      {K(nullable(K(nullable(K(kind::String{}))))), "z.string().nullable()"},
      {K(nullable(K(enumeration({"a"}, K(kind::String{}))))), "z.enum([\"a\"]).nullable()"},
      {K(nullable(K(enumeration({1, nullptr}, K(kind::Integer{}))))),
       "z.union([z.literal(1), z.literal(null)]).nullable()"},
      {K(enumeration({"a", 1, true}, K(kind::String{}))),
       "z.union([z.literal(\"a\"), z.literal(1), z.literal(true)])"},
      {K(enumeration({JsonValue::Array{1, "x"}, JsonValue::Object{{"k", nullptr}}, JsonValue::Object{}},
                     K(kind::Integer{}))),
       "z.union([z.tuple([z.literal(1), z.literal(\"x\")]), z.object({ k: z.literal(null) }).strict(), "
       "z.object({}).strict()])"},
  };
  for (const auto& c : cases) EXPECT_EQ(render_zod_schema(c.kind, names).text, c.text) << c.text;
}

// Each type becomes the optional property p with a default. The default is written only when the
// value fits the type; otherwise p is simply .optional().
TEST(ZodExpressions, DefaultsAreWrittenOnlyWhenTheyFit) {
  const ApiModel model;
  const TsNames names(model, true);
  struct Case {
    TypeRef type;
    JsonValue value;
    std::string modifier;
  };
  const Case cases[] = {
      {inl(K(kind::Number{})), 2.5, ".default(2.5)"},
      {inl(K(kind::Bool{})), true, ".default(true)"},
      {array_of(str()), JsonValue::Array{}, ".default([])"},
      {integer(), 3.0, ".default(3)"},
      {integer(), "ten", ".optional()"},
      {str(), 1, ".optional()"},
      {inl(K(kind::TypeParam{"T"})), 1, ".optional()"},
      {inl(K(object({{"a", prop(integer(), true)}}))), JsonValue::Object{{"a", 1}, {"b", 2}}, ".optional()"},
  };
  for (const auto& c : cases) {
    const std::string text = render_zod_schema(K(object({{"p", prop(c.type, false, c.value)}})), names).text;
    // Checks that p was rendered at all before looking at its trailing modifier.
    EXPECT_NE(text.find("p: "), std::string::npos);
    // Ends with " })" because p is the object's last property.
    EXPECT_TRUE(text.ends_with(c.modifier + " })")) << text;
  }
  // A required property's default is not used.
  EXPECT_EQ(render_zod_schema(K(object({{"p", prop(integer(), true, 1)}})), names).text,
            "z.object({ p: z.number().int() })");
}

// Covers number text, JSON value text and bound modifiers.
TEST(ZodExpressions, NumbersAndValues) {
  EXPECT_EQ(render_zod_number(3.0), "3");
  EXPECT_EQ(render_zod_number(-20.0), "-20");
  EXPECT_EQ(render_zod_number(0.1), "0.1");
  // Beyond 64 bits: digits that read back as the same double, no exponent.
  for (const double big : {1e300, -1e300, 1e23, 18446744073709551616.0, -9223372036854777856.0}) {
    const std::string text = render_zod_number(big);
    // Finding neither '.' nor 'e' means the text is plain integer digits.
    EXPECT_EQ(text.find_first_of(".e"), std::string::npos) << text;
    // Reading the text back must give the same double.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), big) << text;
  }
  // The nearest double to 1e23 is not exactly 10^23, yet the text is the shortest digits that read
  // back, padded with zeros.
  EXPECT_EQ(render_zod_number(1e23), "100000000000000000000000");
  // Integers keep every digit the document wrote.
  EXPECT_EQ(render_zod_value(JsonValue(std::uint64_t{9007199254740993})), "9007199254740993");
  EXPECT_EQ(render_zod_value(JsonValue(std::uint64_t{18446744073709551615u})), "18446744073709551615");
  // Written as -max - 1 because the literal 9223372036854775808 does not fit in int64.
  EXPECT_EQ(render_zod_value(JsonValue(std::int64_t{-9223372036854775807 - 1})), "-9223372036854775808");

  // Bounds: integers exactly; an infinite (or NaN) bound is no bound.
  NumericConstraints exact;
  exact.minimum = NumericBound(std::int64_t{-9223372036854775807 - 1});
  exact.maximum = NumericBound(std::uint64_t{18446744073709551615u});
  exact.multiple_of = NumericBound(std::uint64_t{9007199254740993});
  std::string text;
  // Appends to the string it is given, so text must start empty.
  render_zod_number_bounds(text, exact);
  EXPECT_EQ(text, ".gte(-9223372036854775808).lte(18446744073709551615).multipleOf(9007199254740993)");
  NumericConstraints infinite;
  infinite.minimum = NumericBound(-std::numeric_limits<double>::infinity());
  infinite.maximum = NumericBound(std::numeric_limits<double>::infinity());
  // The minus infinity, plus infinity and NaN bounds are all dropped. The finite exclusive maximum
  // and the multiple still render, in .lt then .multipleOf order.
  infinite.exclusive_minimum = NumericBound(std::numeric_limits<double>::quiet_NaN());
  infinite.exclusive_maximum = NumericBound(1e23);
  infinite.multiple_of = NumericBound(0.5);
  text.clear();
  render_zod_number_bounds(text, infinite);
  EXPECT_EQ(text, ".lt(100000000000000000000000).multipleOf(0.5)");
  EXPECT_EQ(render_zod_value("a\"b"), "\"a\\\"b\"");
  // Object keys come out sorted ("a" before "b") in compact JSON with no spaces.
  EXPECT_EQ(render_zod_value(JsonValue::Object{{"b", 1}, {"a", nullptr}}), "{\"a\":null,\"b\":1}");
}

// Generic "page" holds items of T, and "node" has a page of node, so node reaches itself through
// an instance argument. Only node's reference is lazy.
TEST(ZodExpressions, RecursiveInstanceArgumentsAreLazy) {
  ApiModel model;
  model.schemas.insert_or_assign("page", schema("page", K(object({{"items", prop(array_of(inl(K(kind::TypeParam{"T"}))), false)}})), {"T"}));
  model.schemas.insert_or_assign("node", schema("node", K(object({{"page", prop(instance("page", {{"T", named("node")}}), false)}}))));
  model.schemas.insert_or_assign("leaf", schema("leaf", K(kind::String{})));
  const TsNames names(model, true);
  // One import map is shared by both calls, so it gathers both schemas.
  std::map<std::string, std::string> imports;
  EXPECT_EQ(zod_schema_ref(named("node"), imports, names), "z.lazy(() => NodeSchema)");
  EXPECT_EQ(zod_schema_ref(named("leaf"), imports, names), "LeafSchema");
  EXPECT_EQ(imports_text(imports), "LeafSchema<-leaf NodeSchema<-node ");
}

TEST(ZodExpressions, InstancesWithoutArgumentsAndPrototypeKeys) {
  ApiModel model;
  model.schemas.insert_or_assign("page", schema("page", K(kind::TypeParam{"z"}), {"z"}));
  model.schemas.insert_or_assign("plain", schema("plain", K(kind::String{})));
  const TsNames names(model, true);
  // With no arguments, the generic factory gets z.unknown() for its parameter.
  EXPECT_EQ(render_zod_ref(instance("page", {}), names).text, "PageSchema(z.unknown())");
  // A non-generic schema named as an instance ignores the empty argument list and renders as a
  // plain lazy reference.
  EXPECT_EQ(render_zod_ref(instance("plain", {}), names).text, "z.lazy(() => PlainSchema)");
  // The factory's argument may not hide the zod namespace.
  EXPECT_EQ(render_zod_schema(K(kind::TypeParam{"z"}), names).text, "_z");
  // "__proto__" as a plain key would set the literal's prototype (and the
  // object reads only the data's own keys); zod's result would lack that
  // member, which the wrapper gives back.
  const std::string text = render_zod_schema(K(object({{"__proto__", prop(str(), true)}})), names).text;
  // The property key is written computed, as ["__proto__"], and the whole schema is wrapped in a
  // transform.
  EXPECT_TRUE(text.starts_with("((schema) => z.custom<z.input<typeof schema>>().transform("));
  EXPECT_TRUE(text.ends_with(
      "}))(z.preprocess((data) => (typeof data === \"object\" && data !== null && "
      "!Array.isArray(data) ? Object.assign(Object.create(null), data) : data), "
      "z.object({ [\"__proto__\"]: z.string() })))"))
      << text;
  // Other inherited names need no wrapper.
  EXPECT_EQ(render_zod_schema(K(object({{"constructor", prop(str(), true)}})), names).text,
            "z.preprocess((data) => (typeof data === \"object\" && data !== null && "
            "!Array.isArray(data) ? Object.assign(Object.create(null), data) : data), "
            "z.object({ constructor: z.string() }))");
  // A default holding a "__proto__" key is not written for the free-form record, so p falls back
  // to .optional().
  EXPECT_EQ(render_zod_schema(K(object({{"p", prop(inl(K(object({}))), false,
                                                     JsonValue::Object{{"__proto__", 1}})}})),
                              names).text,
            "z.object({ p: z.record(z.string(), z.unknown()).optional() })");
}

}  // namespace
}  // namespace quillmere::ts
