#include "quillmere/core/examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "quillmere/core/json_text.h"
#include "support/lowering.h"

namespace quillmere {
namespace {

// ---------------------------------------------------------------- builders

TypeKind k(auto kind) { return TypeKind{std::move(kind)}; }

TypeRef inl(TypeKind kind) {
  Schema s;
  s.id = "Inline";
  s.kind = std::move(kind);
  return TypeRef::inline_schema(std::move(s));
}

TypeRef named(std::string name) { return TypeRef::named(std::move(name)); }

void add(ApiModel& m, const std::string& name, TypeKind kind) {
  Schema s;
  s.id = name;
  s.kind = std::move(kind);
  m.schemas.insert_or_assign(name, std::move(s));
}

Property prop(TypeRef ref, bool required) {
  Property p;
  p.schema = std::move(ref);
  p.required = required;
  return p;
}

kind::Object object(std::vector<std::pair<std::string, Property>> props) {
  kind::Object o;
  for (auto& [name, p] : props) o.properties.insert_or_assign(name, std::move(p));
  return o;
}

kind::Array array_of(TypeRef items, std::optional<std::uint32_t> min_items = std::nullopt,
                     std::optional<std::uint32_t> max_items = std::nullopt) {
  kind::Array a;
  a.items = std::move(items);
  a.constraints.min_items = min_items;
  a.constraints.max_items = max_items;
  return a;
}

kind::Enum enum_of(std::vector<JsonValue> values, TypeKind base = TypeKind{kind::String{}}) {
  kind::Enum e;
  for (auto& v : values) e.variants.push_back(EnumVariant{std::move(v), std::nullopt, std::nullopt});
  e.base = Box<TypeKind>(std::move(base));
  return e;
}

std::string example_text(const TypeKind& kind, const ApiModel& m = ApiModel{}) {
  return json_compact(example_for(inl(kind), m));
}

std::string example_text(const std::string& name, const ApiModel& m) {
  return json_compact(example_for(named(name), m));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------- scalars

TEST(Examples, IntegerRule) {
  struct Case {
    NumericConstraints c;
    const char* expected;
  };
  auto nc = [](std::optional<double> min, std::optional<double> xmin, std::optional<double> mult) {
    NumericConstraints c;
    c.minimum = min;
    c.exclusive_minimum = xmin;
    c.multiple_of = mult;
    return c;
  };
  const Case cases[] = {
      {NumericConstraints{}, "0"},
      {nc(2.5, std::nullopt, std::nullopt), "3"},
      {nc(std::nullopt, 2.0, std::nullopt), "3"},
      {nc(std::nullopt, 2.5, std::nullopt), "3"},
      // The stronger of two lower bounds holds.
      {nc(3.0, 100.0, 5.0), "105"},
      {nc(100.0, 3.0, 5.0), "100"},
      {nc(-7.0, std::nullopt, 5.0), "-5"},
      {nc(-10.0, std::nullopt, 5.0), "-10"},
      {nc(-2.5, std::nullopt, std::nullopt), "-2"},
      {nc(1.0, std::nullopt, 0.25), "1"},   // divisor below 1 is ignored
      {nc(1.0, std::nullopt, 2.5), "3"},    // rounds half away from zero
      {nc(1.0, std::nullopt, 2.4), "2"},
      {nc(1.0, std::nullopt, kNaN), "1"},
      {nc(1.0, std::nullopt, -5.0), "1"},
      // Bounds past the integers the model holds (-2^63 to 2^64 - 1): a
      // lower bound below them all holds for the lowest; one above them
      // all, or a multiple past the highest, leaves no example.
      {nc(kNaN, std::nullopt, std::nullopt), "0"},
      {nc(1e300, std::nullopt, std::nullopt), "null"},
      {nc(kInf, std::nullopt, std::nullopt), "null"},
      {nc(-1e300, std::nullopt, std::nullopt), "-9223372036854775808"},
      {nc(-kInf, std::nullopt, 7.0), "-9223372036854775807"},  // -2^63 = -1 mod 7
      {nc(std::nullopt, 1e19, std::nullopt), "10000000000000000001"},
      {nc(std::nullopt, kNaN, std::nullopt), "1"},
      {nc(std::nullopt, -1e300, std::nullopt), "-9223372036854775808"},
      {nc(9223372036854775807.0, std::nullopt, 10.0), "9223372036854775810"},  // 2^63 as a double
      {nc(18446744073709551615.0, std::nullopt, std::nullopt), "null"},         // 2^64 as a double
      {nc(1.0, std::nullopt, 1e300), "null"},
      {nc(2.0, std::nullopt, 1e300), "null"},
  };
  for (const auto& c : cases) {
    kind::Integer i;
    i.constraints = c.c;
    EXPECT_EQ(example_text(k(i)), c.expected);
  }
  // Zero and positive integers are unsigned, negative ones signed.
  kind::Integer neg;
  neg.constraints.minimum = -3.0;
  EXPECT_TRUE(std::holds_alternative<std::int64_t>(example_for(inl(k(neg)), ApiModel{}).v));
  EXPECT_TRUE(std::holds_alternative<std::uint64_t>(example_for(inl(k(kind::Integer{})), ApiModel{}).v));
}

// Integer bounds the document wrote as integers count exactly, at both ends
// of the 64-bit ranges, and no step overflows: bounds that leave no integer
// give null.
TEST(Examples, IntegerRuleWithExactBounds) {
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::optional<NumericBound> min, xmin, max, xmax, mult;
    const char* expected;
  };
  const std::nullopt_t none = std::nullopt;
  const Case cases[] = {
      {NumericBound(std::uint64_t{9007199254740993}), none, none, none, none, "9007199254740993"},
      {NumericBound(kU64Max), none, none, none, none, "18446744073709551615"},
      {NumericBound(kU64Max - 2), none, none, none, NumericBound(2), "18446744073709551614"},
      {NumericBound(kU64Max), none, none, none, NumericBound(2), "null"},
      {none, NumericBound(kU64Max), none, none, none, "null"},
      {none, NumericBound(std::uint64_t{9223372036854775807}), none, none, none, "9223372036854775808"},
      {none, none, NumericBound(kI64Min), none, none, "-9223372036854775808"},
      {none, none, none, NumericBound(kI64Min), none, "null"},
      {none, none, NumericBound(kI64Min), none, NumericBound(3), "null"},
      {none, none, none, NumericBound(kI64Min + 1), none, "-9223372036854775808"},
      {none, none, NumericBound(kI64Min + 2), none, NumericBound(3), "-9223372036854775806"},
      {none, none, none, NumericBound(-1e300), none, "null"},
      {none, none, NumericBound(kU64Max), none, NumericBound(kU64Max), "0"},
      {NumericBound(1), none, none, none, NumericBound(kU64Max), "18446744073709551615"},
  };
  for (const auto& c : cases) {
    kind::Integer i;
    i.constraints.minimum = c.min;
    i.constraints.exclusive_minimum = c.xmin;
    i.constraints.maximum = c.max;
    i.constraints.exclusive_maximum = c.xmax;
    i.constraints.multiple_of = c.mult;
    EXPECT_EQ(example_text(k(i)), c.expected);
  }
}

TEST(Examples, NumberRule) {
  struct Case {
    std::optional<double> min, xmin;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "0.0"},
      {0.5, std::nullopt, "0.5"},
      {std::nullopt, 0.5, "1.0"},
      {std::nullopt, -0.5, "0.0"},
      {std::nullopt, 3.0, "4.0"},
      {1.25, 7.0, "8.0"},  // the stronger lower bound holds
      {7.0, 1.25, "7.0"},
      {kInf, std::nullopt, "null"},
      {-kInf, std::nullopt, "null"},
      {kNaN, std::nullopt, "null"},
      {std::nullopt, kInf, "null"},
  };
  for (const auto& c : cases) {
    kind::Number n;
    n.constraints.minimum = c.min;
    n.constraints.exclusive_minimum = c.xmin;
    EXPECT_EQ(example_text(k(n)), c.expected);
  }
}

// A set of numeric constraints with the examples an integer and a number
// get under it.
struct NumericCase {
  NumericConstraints c;
  const char* integer;
  const char* number;
};

void expect_numeric_examples(const NumericCase& c) {
  kind::Integer i;
  i.constraints = c.c;
  EXPECT_EQ(example_text(k(i)), c.integer);
  kind::Number n;
  n.constraints = c.c;
  EXPECT_EQ(example_text(k(n)), c.number);
}

// Upper bounds and multipleOf hold too: the value is taken down under an
// upper bound, to a multiple when one is asked for.
TEST(Examples, NumericUpperBoundsAndMultiples) {
  const auto nc = [](std::optional<double> min, std::optional<double> max, std::optional<double> xmax,
                     std::optional<double> mult) {
    NumericConstraints c;
    c.minimum = min;
    c.maximum = max;
    c.exclusive_maximum = xmax;
    c.multiple_of = mult;
    return c;
  };
  const NumericCase cases[] = {
      {nc(std::nullopt, -5.0, std::nullopt, std::nullopt), "-5", "-5.0"},
      {nc(std::nullopt, std::nullopt, 0.0, std::nullopt), "-1", "-1.0"},
      {nc(std::nullopt, std::nullopt, -2.5, std::nullopt), "-3", "-3.5"},
      {nc(-10.0, std::nullopt, 0.0, std::nullopt), "-10", "-10.0"},
      {nc(std::nullopt, -5.0, std::nullopt, 3.0), "-6", "-6.0"},
      {nc(std::nullopt, std::nullopt, 0.0, 4.0), "-4", "-4.0"},
      {nc(1.0, std::nullopt, std::nullopt, 0.5), "1", "1.0"},
      {nc(0.3, std::nullopt, std::nullopt, 0.25), "1", "0.5"},
      {nc(std::nullopt, 100.0, std::nullopt, 7.0), "0", "0.0"},
      // Bounds no value meets, or no multiple between them, give null.
      {nc(5.0, 3.0, std::nullopt, std::nullopt), "null", "null"},
      {nc(5.0, std::nullopt, 5.0, std::nullopt), "null", "null"},
      {nc(0.2, 0.8, std::nullopt, std::nullopt), "null", "0.2"},
      {nc(11.0, 14.0, std::nullopt, 5.0), "null", "null"},
      {nc(11.0, 15.0, std::nullopt, 5.0), "15", "15.0"},
      {nc(5.0, 5.0, std::nullopt, std::nullopt), "5", "5.0"},
  };
  for (const NumericCase& c : cases) expect_numeric_examples(c);
}

// JSON has no negative zero: wherever an example comes out as zero, from a
// multiple rounded up from below zero, a bound written as -0, or a value
// the document gives, it is 0.
TEST(Examples, ZeroIsNeverNegative) {
  const auto nc = [](std::optional<double> min, std::optional<double> xmin, std::optional<double> xmax,
                     std::optional<double> mult) {
    NumericConstraints c;
    c.minimum = min;
    c.exclusive_minimum = xmin;
    c.exclusive_maximum = xmax;
    c.multiple_of = mult;
    return c;
  };
  const std::nullopt_t none = std::nullopt;
  const NumericCase cases[] = {
      {nc(-5.0, none, none, 10.0), "0", "0.0"},
      {nc(-0.5, none, none, 10.0), "0", "0.0"},
      {nc(none, -3.0, none, 10.0), "0", "0.0"},
      {nc(-0.0, none, none, none), "0", "0.0"},
      {nc(-0.0, none, none, 10.0), "0", "0.0"},
      {nc(-0.0, none, 1.0, none), "0", "0.0"},
      {nc(-0.5, none, none, none), "0", "-0.5"},
      {nc(-1e-300, none, none, 10.0), "0", "0.0"},
      // Below zero the value stays negative.
      {nc(-25.0, none, none, 10.0), "-20", "-20.0"},
      {nc(-7.5, none, none, 2.5), "-6", "-7.5"},
  };
  for (const NumericCase& c : cases) expect_numeric_examples(c);
  kind::Number tens;
  tens.constraints = nc(-5.0, none, none, 10.0);
  EXPECT_EQ(example_text(k(enum_of({}, k(tens)))), "0.0");
  EXPECT_EQ(example_text(k(enum_of({JsonValue(-0.0), JsonValue(1.0)}, k(kind::Number{})))), "0.0");
  // Defaults copied into an example, at any depth.
  Property scalar = prop(inl(k(kind::Number{})), false);
  scalar.default_value = JsonValue(-0.0);
  Property nested = prop(inl(k(kind::Any{})), false);
  nested.default_value = JsonValue(JsonValue::Array{
      JsonValue(JsonValue::Object{{"z", JsonValue(-0.0)}, {"n", JsonValue(-2.5)}}), JsonValue(-0.0)});
  EXPECT_EQ(example_text(k(object({{"a", scalar}, {"b", nested}}))),
            R"({"a":0.0,"b":[{"n":-2.5,"z":0.0},0.0]})");
}

TEST(Examples, StringRule) {
  struct Case {
    std::optional<StringFormat> format;
    std::optional<std::uint32_t> min, max;
    JsonValue expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, "string"},
      {std::nullopt, 10, std::nullopt, "xxxxxxxxxx"},
      {std::nullopt, std::nullopt, 3, "xxx"},
      {std::nullopt, std::nullopt, 0, ""},
      {std::nullopt, 4, std::nullopt, "string"},
      {std::nullopt, 10, 8, nullptr},  // no length meets both bounds
      {StringFormat::Uuid, 40, 39, nullptr},
      {std::nullopt, 8, 8, "xxxxxxxx"},
      {std::nullopt, 7, std::nullopt, "xxxxxxx"},
      {StringFormat::Password, 8, std::nullopt, "xxxxxxxx"},
      {StringFormat::Uuid, std::nullopt, 5, "00000000-0000-0000-0000-000000000000"},
      {StringFormat::DateTime, 100, std::nullopt, "2024-01-01T00:00:00Z"},
      {StringFormat::Date, std::nullopt, std::nullopt, "2024-01-01"},
      {StringFormat::Time, std::nullopt, std::nullopt, "00:00:00"},
      {StringFormat::Duration, std::nullopt, std::nullopt, "P1D"},
      {StringFormat::Binary, std::nullopt, std::nullopt, ""},
      // A fixed text outside the length bounds gives way to one within
      // them, of the format where one is easily made.
      {StringFormat::Byte, 5, std::nullopt, "xxxxx"},
      {StringFormat::Binary, 1, std::nullopt, "x"},
      {StringFormat::Byte, std::nullopt, 0, ""},
      {StringFormat::Email, 14, 40, "user@example.com"},
      {StringFormat::Email, 20, std::nullopt, "xxxxxxxx@example.com"},
      {StringFormat::Email, std::nullopt, 10, "xxx@a.test"},
      {StringFormat::Email, std::nullopt, 7, nullptr},
      {StringFormat::Hostname, 15, std::nullopt, "xxxxexample.com"},
      {StringFormat::Hostname, std::nullopt, 4, "xxxx"},
      {StringFormat::Uri, 25, std::nullopt, "https://example.com/xxxxx"},
      {StringFormat::UriReference, std::nullopt, 6, "string"},
      {StringFormat::Ipv4, std::nullopt, 3, "xxx"},
      {StringFormat::Ipv6, 12, std::nullopt, "xxxxxxxxxxxx"},
  };
  for (const auto& c : cases) {
    kind::String s;
    s.format = c.format;
    s.constraints.min_length = c.min;
    s.constraints.max_length = c.max;
    s.constraints.pattern = "^[0-9]+$";  // never consulted
    EXPECT_EQ(example_for(inl(k(s)), ApiModel{}), c.expected);
  }
  // Fixed texts of the documentation-reserved kinds, by their stated lengths.
  const std::pair<StringFormat, std::size_t> fixed[] = {
      {StringFormat::Email, 16}, {StringFormat::Hostname, 11}, {StringFormat::Ipv4, 9},
      {StringFormat::Ipv6, 11},  {StringFormat::Uri, 19},      {StringFormat::UriReference, 19}};
  for (const auto& [format, length] : fixed) {
    kind::String s;
    s.format = format;
    const JsonValue v = example_for(inl(k(s)), ApiModel{});
    ASSERT_TRUE(std::holds_alternative<std::string>(v.v));
    EXPECT_EQ(std::get<std::string>(v.v).size(), length) << std::get<std::string>(v.v);
  }
}

TEST(Examples, SimpleKinds) {
  EXPECT_EQ(example_text(k(kind::Bool{})), "true");
  EXPECT_EQ(example_text(k(kind::Any{})), "null");
  EXPECT_EQ(example_text(k(kind::Never{})), "null");
  EXPECT_EQ(example_text(k(kind::Null{})), "null");
  EXPECT_EQ(example_text(k(enum_of({JsonValue("b"), JsonValue("a")}))), "\"b\"");
  EXPECT_EQ(example_text(k(enum_of({}))), "\"string\"");
  EXPECT_EQ(example_text(k(enum_of({}, k(kind::Integer{})))), "0");
  EXPECT_EQ(example_text(k(kind::Nullable{Box<TypeKind>(k(kind::Bool{}))})), "true");
  EXPECT_EQ(example_text(k(kind::Nullable{Box<TypeKind>(k(kind::Null{}))})), "null");
  EXPECT_EQ(example_text(k(kind::Tuple{})), "[]");
  EXPECT_EQ(example_text(k(kind::Tuple{{inl(k(kind::Bool{})), inl(k(kind::Null{}))}})), "[true,null]");
  EXPECT_EQ(example_text(k(kind::TypeParam{"T"})), "null");
  EXPECT_EQ(example_text(k(kind::AllOf{})), "{}");
  EXPECT_EQ(example_text(k(kind::OneOf{})), "null");
  EXPECT_EQ(example_text(k(kind::Alias{named("Missing")})), "null");
}

// ---------------------------------------------------------------- structure

TEST(Examples, ReferencesAndCycles) {
  ApiModel m;
  add(m, "Node", k(object({{"next", prop(named("Node"), true)}, {"label", prop(inl(k(kind::String{})), true)}})));
  add(m, "Pet", k(object({{"name", prop(inl(k(kind::String{})), true)}})));
  add(m, "Owner", k(object({{"a", prop(named("Pet"), true)}, {"b", prop(named("Pet"), true)}})));
  add(m, "Tree", k(array_of(named("Tree"))));
  add(m, "Forest", k(array_of(named("Forest"), 2)));
  add(m, "Choice", k(kind::OneOf{{named("Choice"), inl(k(kind::String{}))}, std::nullopt}));
  add(m, "Ping", k(object({{"pong", prop(named("Pong"), true)}})));
  add(m, "Pong", k(object({{"ping", prop(named("Ping"), true)}})));
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"Node", R"({"label":"string","next":null})"},
      {"Owner", R"({"a":{"name":"string"},"b":{"name":"string"}})"},
      {"Tree", "[]"},
      {"Forest", "[null,null]"},
      {"Choice", "\"string\""},
      {"Ping", R"({"pong":{"ping":null}})"},
      {"Missing", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(example_text(c.name, m), c.expected) << c.name;
  // The guard is per path and per call: the second call sees a fresh one.
  EXPECT_EQ(example_text("Node", m), R"({"label":"string","next":null})");
}

TEST(Examples, ArrayRule) {
  ApiModel m;
  add(m, "Empty", k(object({{"opt", prop(inl(k(kind::String{})), false)}})));
  struct Case {
    TypeKind kind;
    const char* expected;
  };
  const Case cases[] = {
      {k(array_of(named("Empty"))), "[{}]"},
      {k(array_of(inl(k(kind::Bool{})), 3)), "[true,true,true]"},
      {k(array_of(inl(k(kind::Bool{})), 0)), "[true]"},
      {k(array_of(inl(k(kind::Bool{})), std::nullopt, 0)), "[true]"},
      // No length meets both bounds.
      {k(array_of(inl(k(kind::Bool{})), 5, 2)), "null"},
      {k(array_of(inl(k(kind::Bool{})), 1, 0)), "null"},
      {k(array_of(inl(k(kind::Bool{})), 2, 2)), "[true,true]"},
      // Null elements: kept when the items accept null, else dropped.
      {k(array_of(inl(k(kind::Null{})))), "[null]"},
      {k(array_of(inl(k(kind::Never{})))), "[]"},
      {k(array_of(inl(k(kind::Never{})), 0)), "[]"},
      {k(array_of(inl(k(kind::Never{})), 2)), "[null,null]"},
      {k(array_of(named("Missing"))), "[null]"},  // an unknown name accepts null
      {k(array_of(TypeRef::instance("Missing", {}))), "[]"},
  };
  for (const auto& c : cases) EXPECT_EQ(example_text(c.kind, m), c.expected);
}

TEST(Examples, ObjectRule) {
  ApiModel m;
  add(m, "Only", k(enum_of({JsonValue("only")})));
  add(m, "Two", k(enum_of({JsonValue("x"), JsonValue("y")})));
  add(m, "OnlyAlias", k(kind::Alias{named("Only")}));
  Property with_default = prop(inl(k(kind::Integer{})), false);
  with_default.default_value = JsonValue(JsonValue::Array{JsonValue(-1), JsonValue(2.5)});
  Property required_default = prop(inl(k(kind::Integer{})), true);
  required_default.default_value = JsonValue(9);
  kind::Object o = object({
      {"z_named_enum", prop(named("Only"), false)},
      {"y_inline_enum", prop(inl(k(enum_of({JsonValue(7)}, k(kind::Integer{})))), false)},
      {"x_two_values", prop(named("Two"), false)},
      {"w_through_alias", prop(named("OnlyAlias"), false)},
      {"v_nullable_enum",
       prop(inl(k(kind::Nullable{Box<TypeKind>(k(enum_of({JsonValue("n")})))})), false)},
      {"u_default", with_default},
      {"t_plain", prop(inl(k(kind::String{})), false)},
      {"s_required_default", required_default},
  });
  o.additional.v = AdditionalProperties::Schema{inl(k(kind::Bool{}))};  // adds nothing
  EXPECT_EQ(example_text(k(o), m),
            R"({"s_required_default":0,"u_default":[-1,2.5],"y_inline_enum":7,"z_named_enum":"only"})");
}

TEST(Examples, Unions) {
  ApiModel m;
  add(m, "A", k(object({{"shared", prop(inl(k(kind::Bool{})), true)}, {"a", prop(inl(k(kind::Bool{})), true)}})));
  add(m, "B", k(object({{"shared", prop(inl(k(kind::String{})), true)}, {"b", prop(inl(k(kind::Null{})), true)}})));
  EXPECT_EQ(example_text(k(kind::AllOf{{named("A"), inl(k(kind::String{})), named("B")}}), m),
            R"({"a":true,"b":null,"shared":"string"})");
  EXPECT_EQ(example_text(k(kind::AnyOf{{inl(k(kind::Null{})), named("Missing"), inl(k(kind::Bool{}))}}), m),
            "true");
  EXPECT_EQ(example_text(k(kind::OneOf{{inl(k(kind::Null{}))}, std::nullopt}), m), "null");
  // An allOf of one part is that part, objects or not.
  EXPECT_EQ(example_text(k(kind::AllOf{{inl(k(kind::String{}))}}), m), "\"string\"");
  // A discriminated union's example carries the tag of its variant: the
  // mapping's value for it, else its schema name.
  Discriminator d{"shared", {}};
  EXPECT_EQ(example_text(k(kind::OneOf{{named("B"), named("A")}, d}), m),
            R"({"b":null,"shared":"B"})");
  d.mapping.insert_or_assign("bee", "B");
  EXPECT_EQ(example_text(k(kind::OneOf{{named("B"), named("A")}, d}), m),
            R"({"b":null,"shared":"bee"})");
}

// The variants a discriminator's mapping names carry their tag value in
// their own examples when they do not declare the property themselves
// (plain objects, allOf over a base without it); a variant that declares it
// keeps its own example, and so does a schema no union maps.
TEST(Examples, MappedVariantsCarryTheirTag) {
  auto model = testing::lower_body(R"(paths: {}
components:
  schemas:
    Pet:
      oneOf: [{$ref: '#/components/schemas/Cat'}, {$ref: '#/components/schemas/Dog'}, {$ref: '#/components/schemas/Fox'}]
      discriminator:
        propertyName: kind
        mapping: {cat: '#/components/schemas/Cat', dog: Dog, kitty: Cat}
    Base: {type: object, required: [id], properties: {id: {type: integer}}}
    Cat: {type: object, required: [name], properties: {name: {type: string}}}
    Dog: {allOf: [{$ref: '#/components/schemas/Base'}, {type: object, properties: {bark: {type: boolean}}}]}
    Fox: {type: object, required: [kind], properties: {kind: {type: string}}}
    Owner: {type: object, required: [pet, base], properties: {pet: {$ref: '#/components/schemas/Pet'}, base: {$ref: '#/components/schemas/Base'}}}
    Tagged: {allOf: [{$ref: '#/components/schemas/Fox'}]}
    Shape:
      oneOf: [{$ref: '#/components/schemas/Tagged'}]
      discriminator: {propertyName: kind, mapping: {t: Tagged}}
)");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  const std::pair<const char*, const char*> cases[] = {
      {"Pet", R"({"kind":"cat","name":"string"})"},
      {"Cat", R"({"kind":"cat","name":"string"})"},
      {"Dog", R"({"id":0,"kind":"dog"})"},
      {"Fox", R"({"kind":"string"})"},
      {"Base", R"({"id":0})"},
      {"Owner", R"({"base":{"id":0},"pet":{"kind":"cat","name":"string"}})"},
      {"Tagged", R"({"kind":"string"})"},
  };
  ExampleBuilder builder(*model);
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(json_compact(example_for(TypeRef::named(name), *model)), expected) << name;
    EXPECT_EQ(json_compact(builder.example_for(TypeRef::named(name))), expected) << name;
  }
}

TEST(Examples, InstancesBindTypeParameters) {
  ApiModel m;
  kind::Object env = object({
      {"value", prop(inl(k(kind::TypeParam{"T"})), true)},
      {"items", prop(inl(k(array_of(inl(k(kind::TypeParam{"U"}))))), true)},
      {"missing", prop(inl(k(kind::TypeParam{"V"})), true)},
  });
  add(m, "Env", k(env));
  m.schemas.find("Env")->type_params = {"T", "U"};
  add(m, "Holder", k(object({{"inner", prop(inl(k(kind::TypeParam{"T"})), true)}})));
  add(m, "Pet", k(object({{"name", prop(inl(k(kind::String{})), true)}})));

  OrderedMap<TypeRef> args;
  args.insert_or_assign("T", inl(k(kind::Integer{})));
  args.insert_or_assign("U", named("Pet"));
  EXPECT_EQ(json_compact(example_for(TypeRef::instance("Env", args), m)),
            R"({"items":[{"name":"string"}],"missing":null,"value":0})");

  // A bound reference is walked with empty bindings: a type parameter inside
  // it stands for nothing.
  OrderedMap<TypeRef> nested;
  nested.insert_or_assign("T", inl(k(kind::TypeParam{"T"})));
  EXPECT_EQ(json_compact(example_for(TypeRef::instance("Env", nested), m)),
            R"({"items":[],"missing":null,"value":null})");

  // An instance nested as an argument of another.
  OrderedMap<TypeRef> outer;
  OrderedMap<TypeRef> inner_args;
  inner_args.insert_or_assign("T", inl(k(kind::Bool{})));
  outer.insert_or_assign("T", TypeRef::instance("Holder", inner_args));
  EXPECT_EQ(json_compact(example_for(TypeRef::instance("Holder", outer), m)),
            R"({"inner":{"inner":true}})");

  EXPECT_EQ(json_compact(example_for(TypeRef::instance("Nope", args), m)), "null");
}

// ---------------------------------------------------------------- accepts_null

TEST(AcceptsNull, Table) {
  ApiModel m;
  add(m, "Maybe", k(kind::Nullable{Box<TypeKind>(k(kind::Bool{}))}));
  add(m, "AliasToMaybe", k(kind::Alias{named("Maybe")}));
  add(m, "UnionWithNull", k(kind::AnyOf{{inl(k(kind::Bool{})), named("Maybe")}}));
  add(m, "Self", k(kind::OneOf{{named("Self")}, std::nullopt}));
  add(m, "SelfOrNull", k(kind::OneOf{{named("SelfOrNull"), inl(k(kind::Null{}))}, std::nullopt}));
  add(m, "P", k(kind::OneOf{{named("Q")}, std::nullopt}));
  add(m, "Q", k(kind::AnyOf{{named("P"), inl(k(kind::Bool{}))}}));
  struct Case {
    TypeRef ref;
    bool expected;
  };
  const Case cases[] = {
      {named("Missing"), true},
      {TypeRef::instance("Maybe", {}), false},
      {named("Maybe"), true},
      {inl(k(kind::Any{})), true},
      {inl(k(kind::Null{})), true},
      {inl(k(kind::Never{})), false},
      {inl(k(kind::Object{})), false},
      {named("AliasToMaybe"), false},
      {inl(k(kind::AllOf{{named("Maybe")}})), false},
      {named("UnionWithNull"), true},
      // Self-referencing unions terminate.
      {named("Self"), false},
      {named("SelfOrNull"), true},
      {named("P"), false},
      {named("Q"), false},
  };
  for (const auto& c : cases) EXPECT_EQ(accepts_null(c.ref, m), c.expected) << json_compact(example_for(c.ref, m));
}

TEST(AcceptsNull, SelfReferencingUnionUnderArrayTerminates) {
  // A: {oneOf: [$ref A]} reached from an array: the element is null and
  // deciding whether A accepts null must not recurse forever.
  ApiModel m;
  add(m, "A", k(kind::OneOf{{named("A")}, std::nullopt}));
  add(m, "List", k(array_of(named("A"))));
  EXPECT_EQ(example_text("List", m), "[]");
  add(m, "B", k(kind::OneOf{{named("B"), inl(k(kind::Null{}))}, std::nullopt}));
  add(m, "ListB", k(array_of(named("B"))));
  EXPECT_EQ(example_text("ListB", m), "[null]");
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Hostile shapes must not grow without bound: each schema of a chain uses the
// next one twice (2^60 leaves in full), and huge element and length counts.
TEST(Examples, SizeIsBounded) {
  ApiModel m;
  constexpr int kDepth = 60;
  for (int i = 0; i < kDepth; ++i) {
    const std::string next = i + 1 < kDepth ? "S" + std::to_string(i + 1) : "Leaf";
    add(m, "S" + std::to_string(i),
        k(object({{"a", prop(named(next), true)}, {"b", prop(named(next), true)}})));
  }
  add(m, "Leaf", k(kind::Bool{}));
  const std::string text = example_text("S0", m);
  EXPECT_LT(text.size(), std::size_t{1} << 26);
  EXPECT_EQ(text.rfind("{\"a\":{\"a\":", 0), 0u);

  EXPECT_EQ(example_text(k(array_of(inl(k(kind::Bool{})), 4000000000u))), "null");
  kind::String long_string;
  long_string.constraints.min_length = 4000000000u;
  EXPECT_EQ(example_text(k(long_string)), "null");
  // Ordinary sizes are untouched.
  EXPECT_EQ(example_text(k(array_of(inl(k(kind::Bool{})), 1000))).size(), 1000u * 5 + 1);
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// A chain of named schemas, each holding the next one as `field` of the
// given kind: S0 -> S1 -> ... -> S{length - 1} -> Leaf.
ApiModel named_chain(int length, bool through_one_of, TypeKind leaf) {
  ApiModel m;
  for (int i = 0; i < length; ++i) {
    const std::string next = i + 1 < length ? "S" + std::to_string(i + 1) : "Leaf";
    if (through_one_of) {
      add(m, "S" + std::to_string(i), k(kind::OneOf{{named(next)}, std::nullopt}));
    } else {
      add(m, "S" + std::to_string(i), k(object({{"n", prop(named(next), true)}})));
    }
  }
  add(m, "Leaf", std::move(leaf));
  return m;
}

// Depth of nested objects along "n" in a compact example text.
std::size_t nesting(const std::string& text) {
  std::size_t depth = 0;
  for (std::size_t at = 0; (at = text.find("{\"n\":", at)) != std::string::npos; at += 5) ++depth;
  return depth;
}

// A long chain of schemas, each requiring the next, is an input a document can
// hold in a few megabytes; following it to the end would exhaust the stack.
TEST(Examples, LongReferenceChainsAreCutNotFollowedToTheEnd) {
  struct Case {
    int length;
    bool through_one_of;
    std::string expected_list;  // example of an array whose items are S0
  };
  const Case cases[] = {
      // Short chains are followed in full.
      {500, false, ""},
      {500, true, "[true]"},
      // Long ones are cut where they become too deep: the object chain ends
      // in null, the union chain gives null and, accepting no null that
      // deep either, an empty array.
      {20000, false, ""},
      {20000, true, "[]"},
  };
  for (const Case& c : cases) {
    ApiModel m = named_chain(c.length, c.through_one_of, k(kind::Bool{}));
    add(m, "List", k(array_of(named("S0"))));
    const std::string text = example_text("S0", m);
    if (c.through_one_of) {
      EXPECT_EQ(text, c.length < 1000 ? "true" : "null") << c.length;
      EXPECT_EQ(example_text("List", m), c.expected_list) << c.length;
    } else if (c.length < 1000) {
      EXPECT_EQ(nesting(text), static_cast<std::size_t>(c.length));
      EXPECT_NE(text.find("{\"n\":true}"), std::string::npos);
    } else {
      EXPECT_LE(nesting(text), 1000u) << c.length;
      EXPECT_NE(text.find("{\"n\":null}"), std::string::npos) << c.length;
    }
  }

  // accepts_null on its own: a short union chain ending in null accepts it,
  // a long one is cut and does not.
  EXPECT_TRUE(accepts_null(named("S0"), named_chain(500, true, k(kind::Null{}))));
  EXPECT_FALSE(accepts_null(named("S0"), named_chain(20000, true, k(kind::Null{}))));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Examples for every schema of a chain, each schema ten nested arrays
// around a reference to the next: every example is built in time linear in
// its own size, so the whole chain costs what its examples hold.
TEST(Examples, EverySchemaOfANestedArrayChain) {
  constexpr int kLength = 300;
  ApiModel m;
  for (int i = 0; i < kLength; ++i) {
    TypeRef inner = i + 1 < kLength ? named("S" + std::to_string(i + 1)) : inl(k(kind::Bool{}));
    for (int level = 0; level < 9; ++level) inner = inl(k(array_of(std::move(inner))));
    add(m, "S" + std::to_string(i), k(array_of(std::move(inner))));
  }
  for (int i = 0; i < kLength; ++i) {
    // Ten references per schema: the walk reaches the end of the chain from
    // the last 99 schemas and is cut a thousand references deep from the
    // others, where the innermost array, whose items accept no null, is
    // empty.
    const int rest = kLength - i;
    const std::string expected = rest < 100 ? std::string(10 * rest, '[') + "true" +
                                                   std::string(10 * rest, ']')
                                             : std::string(1000, '[') + std::string(1000, ']');
    ASSERT_EQ(example_text("S" + std::to_string(i), m), expected) << i;
  }
}

// A chain of unions whose two variants both name the next schema has 2^64
// paths; deciding whether null is accepted enters each schema once.
TEST(AcceptsNull, UnionsNamingTheNextSchemaTwice) {
  const auto chain = [](TypeKind leaf) {
    ApiModel m;
    constexpr int kLength = 64;
    for (int i = 0; i < kLength; ++i) {
      const std::string next = i + 1 < kLength ? "S" + std::to_string(i + 1) : "Leaf";
      add(m, "S" + std::to_string(i), k(kind::AnyOf{{named(next), named(next)}}));
    }
    add(m, "Leaf", std::move(leaf));
    add(m, "List", k(array_of(named("S0"))));
    return m;
  };
  const ApiModel never = chain(k(kind::Never{}));
  EXPECT_FALSE(accepts_null(named("S0"), never));
  // The element is null (the walk runs out of its budget first), and the
  // items accept no null.
  EXPECT_EQ(example_text("List", never), "[]");
  EXPECT_TRUE(accepts_null(named("S0"), chain(k(kind::Null{}))));
  EXPECT_FALSE(accepts_null(named("S0"), chain(k(kind::Object{}))));
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// One builder's examples of every schema, in model order and then again in
// reverse (so shared examples are met at other depths and budgets), equal
// example_for's.
void expect_builder_matches(const ApiModel& m, const std::string& label) {
  ExampleBuilder builder(m);
  std::vector<std::string> names;
  for (const auto& [name, schema] : m.schemas) names.push_back(name);
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& name : names)
      ASSERT_EQ(json_compact(builder.example_for(named(name))), example_text(name, m))
          << label << ": " << name << " (pass " << pass << ")";
    std::reverse(names.begin(), names.end());
  }
}

TEST(ExampleBuilder, SharedExamplesChangeNoValue) {
  {
    // A cycle (A, B) used from outside it: neither example can be shared,
    // each cuts the other where it meets it.
    ApiModel m;
    add(m, "D", k(object({{"a", prop(named("A"), true)}, {"b", prop(named("B"), true)}})));
    add(m, "A", k(object({{"b", prop(named("B"), true)}})));
    add(m, "B", k(object({{"a", prop(named("A"), true)}, {"c", prop(named("C"), true)}})));
    add(m, "C", k(kind::OneOf{{named("A"), named("E")}, std::nullopt}));
    add(m, "E", k(array_of(named("F"), 2)));
    add(m, "F", k(kind::AnyOf{{named("Missing"), inl(k(kind::Bool{}))}}));
    expect_builder_matches(m, "cycle");
  }
  // Chains longer than the reference depth: a schema's example met nearer
  // the limit is cut where a shallower one is whole.
  expect_builder_matches(named_chain(1500, false, k(kind::Bool{})), "object chain");
  expect_builder_matches(named_chain(1500, true, k(kind::Bool{})), "union chain");
  {
    ApiModel m;
    for (int i = 0; i < 200; ++i) {
      TypeRef inner = i + 1 < 200 ? named("S" + std::to_string(i + 1)) : inl(k(kind::Bool{}));
      for (int level = 0; level < 9; ++level) inner = inl(k(array_of(std::move(inner))));
      add(m, "S" + std::to_string(i), k(array_of(std::move(inner))));
    }
    expect_builder_matches(m, "nested arrays");
  }
  {
    // A schema used more often than one example's budget allows: its shared
    // example fits the budget at first, then no longer, and the rest of the
    // example is built (and cut) as without sharing.
    ApiModel m;
    add(m, "Big", k(array_of(inl(k(kind::Bool{})), 8000)));
    std::vector<std::pair<std::string, Property>> props;
    for (int i = 0; i < 200; ++i) props.emplace_back("p" + std::to_string(i), prop(named("Big"), true));
    add(m, "Wide", k(object(std::move(props))));
    expect_builder_matches(m, "budget");
  }
}

// Each schema uses the next one twice: the first examples each spend their
// whole budget, then the document's total is spent and the rest are null,
// so the whole document costs a bounded time.
TEST(ExampleBuilder, DocumentTotalBoundsADoublingChain) {
  constexpr int kLength = 40;
  ApiModel m;
  for (int i = 0; i < kLength; ++i) {
    const std::string next = i + 1 < kLength ? "S" + std::to_string(i + 1) : "Leaf";
    add(m, "S" + std::to_string(i),
        k(object({{"a", prop(named(next), true)}, {"b", prop(named(next), true)}})));
  }
  add(m, "Leaf", k(kind::Bool{}));
  ExampleBuilder builder(m);
  std::vector<JsonValue> examples;
  for (const auto& [name, schema] : m.schemas) examples.push_back(builder.example_for(named(name)));
  EXPECT_EQ(json_compact(examples.front()).rfind("{\"a\":{\"a\":", 0), 0u);
  const auto first_null =
      std::find_if(examples.begin(), examples.end(), [](const JsonValue& v) { return v.is_null(); });
  ASSERT_NE(first_null, examples.end());
  EXPECT_LT(first_null - examples.begin(), 10);
  EXPECT_TRUE(std::all_of(first_null, examples.end(), [](const JsonValue& v) { return v.is_null(); }));
  EXPECT_LE(builder.spent(), std::size_t{4} << 20);
  // Alone, the end of the chain is small and whole.
  EXPECT_EQ(example_text("S38", m), R"({"a":{"a":true,"b":true},"b":{"a":true,"b":true}})");
}

}  // namespace
}  // namespace quillmere
