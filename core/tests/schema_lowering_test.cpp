// Lowering of single schema positions: kinds, unions, const and enum,
// formats and constraints, objects, discriminators, references, literals.
#include <gtest/gtest.h>

#include "ir/dynamic/envelopes.h"
#include "ir/normalize/object.h"
#include "ir/normalize/refs.h"
#include "ir/normalize/schema.h"
#include "support/type_text.h"

namespace quillmere {
namespace {

using testing::json_text;
using testing::kind_text;
using testing::parse_yaml;
using testing::ref_text;

// The components every schema below may refer to.
const char* const kComponents = R"(
components:
  schemas:
    pet: {type: object}
    Dog: {type: string}
)";

// Builds the reference index over the shared components, then runs resolve_envelopes with it and
// checks only that this succeeds. The context handed back is the one from build_ref_index, after
// it was passed to resolve_envelopes.
LowerContext base_context() {
  DocumentValue doc = parse_yaml(kComponents);
  auto context = build_ref_index(doc);
  EXPECT_TRUE(context.has_value());
  auto settled = resolve_envelopes(doc, *context);
  EXPECT_TRUE(settled.has_value());
  return std::move(context).value();
}

// Every schema below is lowered as if it were the component pet, and err prefixes expected
// messages with this location.
const std::string kLocation = "#/components/schemas/pet";

// The kind of a schema lowered at component "pet", or the error text.
std::string kind_of(const std::string& yaml) {
  // Built once on first use and reused for every case, since the components are the same for all
  // of them.
  static const LowerContext context = base_context();
  // The name path {"pet"} gives the Pet prefix of generated names such as PetVariant0 and PetA.
  auto kind = lower_kind(parse_yaml(yaml), {"pet"}, kLocation, context);
  return kind.has_value() ? kind_text(*kind) : kind.error().display();
}

std::string err(const std::string& message) { return "invalid spec at " + kLocation + ": " + message; }

struct Case {
  const char* yaml;
  std::string expected;
};

// Compares each case's rendered kind or error text and prints the YAML on a mismatch.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(kind_of(c.yaml), c.expected) << c.yaml;
}

TEST(SchemaLowering, BasicKinds) {
  // Boolean true and an empty or annotation-only object mean any, and false means never. A $ref
  // beside other keywords gives an alias and the other keywords are ignored. A YAML null or
  // non-string type counts as no type, only the quoted 'null' names the null type, and type names
  // are case-sensitive.
  run({
      {"true", "any"},
      {"false", "never"},
      {"{}", "any"},
      {"{description: only}", "any"},
      {"5", err("expected a schema object or boolean")},
      {"[]", err("expected a schema object or boolean")},
      {"null", err("expected a schema object or boolean")},
      // A tagged boolean is not a boolean schema.
      {"!custom true", err("expected a schema object or boolean")},
      {"!custom {type: string}", "string"},
      {"{type: boolean}", "bool"},
      {"{type: 'null'}", "null"},
      {"{type: null}", "any"},
      {"{type: 7}", "any"},
      {"{type: Object}", err("unsupported `type`: Object")},
      {"{type: !t string}", "string"},
      {"{$ref: '#/components/schemas/pet', type: string}", "alias(@Pet)"},
      {"{$ref: '#/components/schemas/Dog', oneOf: [{type: string}]}", "alias(@Dog)"},
  });
}

TEST(SchemaLowering, Compositions) {
  // A variant that is not a reference is named from the schema's name plus Variant and its index,
  // and nested variants extend their parent's name, while a reference stays @Pet. oneOf is read
  // first among the composition keywords, so an empty oneOf still wins over anyOf.
  run({
      {"{oneOf: [{type: string}, {type: integer}]}", "oneOf(PetVariant0:string|PetVariant1:integer)"},
      {"{anyOf: [{$ref: '#/components/schemas/pet'}, true]}", "anyOf(@Pet|PetVariant1:any)"},
      {"{allOf: [{type: string}, {type: object}]}", "allOf(PetVariant0:string&PetVariant1:object{})"},
      {"{oneOf: [], anyOf: [true]}", "oneOf()"},
      // A composition keyword that is not a sequence is passed over.
      {"{oneOf: 5, anyOf: {}, allOf: x, type: string}", "string"},
      // oneOf wins over a `type` union and over `type`.
      {"{oneOf: [true], type: [string, 'null']}", "oneOf(PetVariant0:any)"},
      {"{oneOf: [{oneOf: [true]}]}", "oneOf(PetVariant0:oneOf(PetVariant0Variant0:any))"},
      // The first failing member ends the lowering, before the discriminator.
      {"{oneOf: [true, 5], discriminator: {}}", err("expected a schema object or boolean")},
  });
}

// An allOf part that only annotates constrains nothing: it is left out
// while another part remains; the others keep the names of their places.
TEST(SchemaLowering, AllOfPartsThatOnlyAnnotate) {
  // Dropped parts leave their indexes behind, as in the second case where only part 2 remains, as
  // PetVariant2. A tag on a part is looked through, and extension keys such as x-a count as
  // annotations.
  run({
      {"{allOf: [{$ref: '#/components/schemas/pet'}, {description: its own words}]}", "allOf(@Pet)"},
      {"{allOf: [{}, {description: d, title: t, example: 1, examples: [2], deprecated: true, "
       "readOnly: true, writeOnly: false, externalDocs: {url: u}, xml: {name: n}, x-any: {type: string}}, "
       "{type: string}]}",
       "allOf(PetVariant2:string)"},
      {"{allOf: [!t {description: d}, {$ref: '#/components/schemas/Dog'}, {x-a: 1}, {type: integer}]}",
       "allOf(@Dog&PetVariant3:integer)"},
      // Members beside allOf are a part that constrains.
      {"{allOf: [{description: d}], properties: {a: {type: string}}}", "allOf(PetVariant1:object{a:PetVariant1A:string})"},
      // Every part annotates: kept as they are.
      {"{allOf: [{description: d}, {}]}", "allOf(PetVariant0:any&PetVariant1:any)"},
      {"{allOf: [{description: d}], properties: {a: {enum: [x]}}}", "allOf(PetVariant0:any)"},
      // Anything else in a part keeps it: other keywords, a tagged key, a
      // boolean schema.
      {"{allOf: [{$ref: '#/components/schemas/pet'}, {description: d, default: 1}, {nullable: false}, "
       "{$comment: c}, {!t description: d}, true]}",
       "allOf(@Pet&PetVariant1:any&PetVariant2:any&PetVariant3:any&PetVariant4:any&PetVariant5:any)"},
  });
}

TEST(SchemaLowering, TypeUnions) {
  // A type list keeps its string names, with null removed and non-strings ignored. Exactly one
  // remaining name gives a nullable of that type, and none gives null. Anything else is rejected,
  // including a lone name without null or a repeated name. The other keywords then apply to the
  // remaining type.
  run({
      {"{type: [string, 'null']}", "?string"},
      {"{type: ['null', string, 'null']}", "?string"},
      {"{type: ['null']}", "null"},
      {"{type: []}", "null"},
      {"{type: [5, {}]}", "null"},
      {"{type: [string]}", err("unsupported `type` union [\"string\"]; v1 supports [scalar, null]")},
      {"{type: [string, integer, 'null']}",
       err("unsupported `type` union [\"string\", \"integer\", \"null\"]; v1 supports [scalar, null]")},
      {"{type: [string, string, 'null']}",
       err("unsupported `type` union [\"string\", \"string\", \"null\"]; v1 supports [scalar, null]")},
      {"{type: [5, string, 'null']}", "?string"},
      {"{type: [foo, 'null']}", err("unsupported `type`: foo")},
      {"{type: [string, 'null'], format: uuid, maxLength: 4}", "?string[uuid]{max=4}"},
      {"{type: [object, 'null'], properties: {a: {type: string}}}", "?object{a:PetA:string}"},
      {"{type: [array, 'null'], items: {type: integer}}", "?array(PetItem:integer)"},
      // The one other name is what `enum` and `const` read as their base.
      {"{type: [string, 'null'], enum: [a, null]}", "?enum<string>[\"a\",null]"},
      {"{type: [integer, 'null'], const: 3}", "?enum<integer>[3]"},
      {"{type: [array, 'null'], enum: [1]}", err("enum base `type` must be scalar, got array")},
  });
}

TEST(SchemaLowering, ConstAndEnum) {
  // const null gives the null kind whatever the type. With no type key, a scalar const takes its
  // base from the value as integer, number or bool, whereas enum needs an explicit scalar type.
  // The base keeps its format but drops length and range bounds, duplicates and null stay in the
  // value list, and a non-sequence enum is ignored.
  run({
      {"{const: null, type: string}", "null"},
      {"{const: 5}", "enum<integer>[5]"},
      {"{const: -3}", "enum<integer>[-3]"},
      {"{const: 5.5}", "enum<number>[5.5f]"},
      {"{const: true}", "enum<bool>[true]"},
      {"{const: a, type: string, format: uuid, minLength: 3}", "enum<string[uuid]>[\"a\"]"},
      {"{const: [1]}", err("`const` must be a scalar")},
      {"{const: {a: 1}}", err("`const` must be a scalar")},
      {"{const: !t x}", err("`const` must be a scalar")},
      {"{const: 1, type: 7}", err("enum schema needs a scalar `type`")},
      {"{const: 1, type: object}", err("enum base `type` must be scalar, got object")},
      // `const` wins over `enum`.
      {"{const: 1, enum: [2], type: integer}", "enum<integer>[1]"},
      {"{enum: [a, null], type: string}", "enum<string>[\"a\",null]"},
      {"{enum: [a, a], type: string}", "enum<string>[\"a\",\"a\"]"},
      {"{enum: [], type: string}", "enum<string>[]"},
      {"{enum: [1], type: array}", err("enum base `type` must be scalar, got array")},
      {"{enum: [1]}", err("enum schema needs a scalar `type`")},
      {"{enum: [1], type: [integer]}", err("unsupported `type` union [\"integer\"]; v1 supports [scalar, null]")},
      {"{type: integer, format: int64, minimum: 1, enum: [1]}", "enum<integer[int64]>[1]"},
      {"{type: number, format: float, enum: [1.5]}", "enum<number[float]>[1.5f]"},
      {"{type: boolean, enum: [true]}", "enum<bool>[true]"},
      {"{enum: 5, type: string}", "string"},
  });
}

TEST(SchemaLowering, ArraysAndTuples) {
  // Without items the element is any under the name Any. A sequence prefixItems gives a tuple that
  // replaces items and the item-count bounds, while a non-sequence one is ignored. Bounds that are
  // not non-negative integers and a uniqueItems that is not a boolean are all dropped.
  run({
      {"{type: array}", "array(Any:any)"},
      {"{type: array, minItems: 2}", "array(Any:any){min=2}"},
      {"{type: array, items: null}", err("expected a schema object or boolean")},
      {"{type: array, items: {type: string}, minItems: 1, maxItems: 3, uniqueItems: true}",
       "array(PetItem:string){min=1,max=3,unique}"},
      {"{type: array, items: {type: array, items: true}}", "array(PetItem:array(PetItemItem:any))"},
      {"{type: array, prefixItems: [{type: string}, {type: integer}], minItems: 1}",
       "tuple(Pet0:string,Pet1:integer)"},
      {"{type: array, prefixItems: [], items: {type: string}}", "tuple()"},
      {"{type: array, prefixItems: 5, items: {type: string}}", "array(PetItem:string)"},
      {"{type: array, uniqueItems: 1, maxItems: -1, minItems: 1.0}", "array(Any:any)"},
  });
}

TEST(SchemaLowering, FormatsAndConstraints) {
  // A format is kept only when it is known for the type and written in lower case; otherwise the
  // bare type remains. Bounds of the wrong YAML type are ignored rather than rejected. A boolean
  // exclusiveMinimum is dropped while numeric exclusive bounds become xmin and xmax, and
  // multipleOf is checked only for numeric types.
  run({
      {"{type: integer, format: int32}", "integer[int32]"},
      {"{type: integer, format: Int32}", "integer"},
      {"{type: integer, format: int64, minimum: -1, maximum: 10}", "integer[int64]{min=-1,max=10}"},
      {"{type: number, format: double}", "number[double]"},
      {"{type: number, format: int32}", "number"},
      {"{type: number, minimum: 1, maximum: 2.5, exclusiveMinimum: true, multipleOf: 0.5}",
       "number{min=1,max=2.5,mul=0.5}"},
      {"{type: number, exclusiveMinimum: 0, exclusiveMaximum: !t 9}", "number{xmin=0,xmax=9}"},
      {"{type: number, minimum: '1'}", "number"},
      {"{type: string, format: date-time}", "string[date-time]"},
      {"{type: string, format: uri-reference}", "string[uri-reference]"},
      {"{type: string, format: password}", "string[password]"},
      {"{type: string, format: UUID}", "string"},
      {"{type: string, format: 5}", "string"},
      {"{type: string, minLength: 1, maxLength: 5, pattern: '^a+$'}", "string{min=1,max=5,pattern=^a+$}"},
      {"{type: string, maxLength: -1}", "string"},
      {"{type: string, maxLength: 2.0}", "string"},
      {"{type: string, maxLength: 4294967295}", "string{max=4294967295}"},
      // The model holds 32 bits: larger bounds are clamped.
      {"{type: string, maxLength: 5000000000}", "string{max=4294967295}"},
      {"{type: string, pattern: 5}", "string"},
      // A divisor must be greater than 0; 1e-400 reads as 0.
      {"{type: integer, multipleOf: 0}", err("`multipleOf` must be a number greater than 0")},
      {"{type: integer, multipleOf: -1}", err("`multipleOf` must be a number greater than 0")},
      {"{type: number, multipleOf: 0.0}", err("`multipleOf` must be a number greater than 0")},
      {"{type: number, multipleOf: 1e-400}", err("`multipleOf` must be a number greater than 0")},
      {"{type: [integer, 'null'], multipleOf: -2.5}", err("`multipleOf` must be a number greater than 0")},
      {"{type: number, multipleOf: 1e-300}", "number{mul=1e-300}"},
      {"{type: string, multipleOf: 0}", "string"},
  });
}

TEST(SchemaLowering, Objects) {
  // additionalProperties false gives -extra, true gives nothing, and a schema gives +extra named
  // PetAdditional. required marks only listed names that exist as properties, ignoring duplicates,
  // unknown names, non-strings and a non-sequence value. An error inside a property reports the
  // location extended with /properties/ and the raw property name, so a/b appears unescaped.
  run({
      {"{type: object}", "object{}"},
      {"{type: object, additionalProperties: false}", "object{-extra}"},
      {"{type: object, additionalProperties: true}", "object{}"},
      {"{type: object, additionalProperties: {}}", "object{+extra=PetAdditional:any}"},
      {"{type: object, additionalProperties: {type: integer}, properties: {a: true}}",
       "object{a:PetA:any,+extra=PetAdditional:integer}"},
      {"{type: object, additionalProperties: !t true}", err("expected a schema object or boolean")},
      {"{type: object, required: [name, name, ghost, 5], properties: {name: {type: string}, "
       "age: {type: integer}}}",
       "object{name!:PetName:string,age:PetAge:integer}"},
      {"{type: object, required: name, properties: {name: {type: string}}}",
       "object{name:PetName:string}"},
      {"{type: object, properties: {owner: {type: object, properties: {x: {type: string}}}}}",
       "object{owner:PetOwner:object{x:PetOwnerX:string}}"},
      {"{type: object, properties: {tags: {type: array, items: {type: object}}}}",
       "object{tags:PetTags:array(PetTagsItem:object{})}"},
      {"{type: object, properties: {p: {$ref: '#/components/schemas/Dog', description: d}}}",
       "object{p:@Dog}"},
      {"{type: object, properties: 5}", "object{}"},
      // Keys that differ only by a tag: the later replaces the earlier in place.
      {"{type: object, properties: {a: {type: string}, b: true, !t a: {type: integer}}}",
       "object{a:PetA:integer,b:PetB:any}"},
      {"{type: object, properties: {1: {type: string}}}", err("property name must be a string")},
      {"{type: object, properties: {a/b: {type: foo}}}",
       "invalid spec at #/components/schemas/pet/properties/a/b: unsupported `type`: foo"},
      {"{type: object, properties: {a: {type: object, properties: {b: 5}}}}",
       "invalid spec at #/components/schemas/pet/properties/a/properties/b: expected a schema "
       "object or boolean"},
      // additionalProperties and items keep the location they were given.
      {"{type: object, additionalProperties: {type: foo}}", err("unsupported `type`: foo")},
      {"{type: object, properties: {a: {type: array, items: {type: foo}}}}",
       "invalid spec at #/components/schemas/pet/properties/a: unsupported `type`: foo"},
  });
}

TEST(SchemaLowering, Discriminators) {
  // A local component reference in a mapping value is cut to the name after #/components/schemas/,
  // without checking that name against the components, as cat -> dog shows. Other values are kept
  // as written, and non-string keys or values are dropped. A tagged duplicate key replaces the
  // earlier value in place, and a discriminator that is not a mapping is ignored.
  run({
      {"{oneOf: [{$ref: '#/components/schemas/Dog'}], discriminator: {propertyName: kind, mapping: "
       "{dog: '#/components/schemas/Dog', cat: '#/components/schemas/dog', bird: Bird, "
       "empty: '#/components/schemas/', uri: 'x.json#/components/schemas/X', 5: x, n: 5, "
       "!t dog: Again}}}",
       "oneOf(@Dog){disc=kind,dog->Again,cat->dog,bird->Bird,empty->,uri->x.json#/components/schemas/X}"},
      {"{oneOf: [true], discriminator: kind}", "oneOf(PetVariant0:any)"},
      {"{oneOf: [true], discriminator: {propertyName: kind, mapping: []}}",
       "oneOf(PetVariant0:any){disc=kind}"},
      {"{oneOf: [true], discriminator: {mapping: {}}}", err("discriminator missing `propertyName`")},
      {"{oneOf: [true], discriminator: {propertyName: 5}}", err("discriminator missing `propertyName`")},
      // Only `oneOf` reads a discriminator.
      {"{anyOf: [true], discriminator: {}}", "anyOf(PetVariant0:any)"},
  });
}

TEST(SchemaLowering, References) {
  // Only references into this document's components match, and names are case-sensitive. A file
  // part openapi.json or ./openapi.json counts as this document, while other URLs do not. A
  // $dynamicRef whose fragment is a path or empty lowers to any.
  run({
      {"{$ref: 5}", err("`$ref` must be a string")},
      {"{$ref: '#/components/schemas/missing'}",
       err("$ref \"#/components/schemas/missing\" names no schema in this document")},
      {"{$ref: '#/components/schemas/Pet'}",
       err("$ref \"#/components/schemas/Pet\" names no schema in this document")},
      {"{$ref: 'https://example.com/x.json'}",
       err("$ref \"https://example.com/x.json\" names no schema in this document")},
      {"{$ref: 'openapi.json#/components/schemas/pet'}", "alias(@Pet)"},
      {"{$ref: './openapi.json#/components/schemas/pet'}", "alias(@Pet)"},
      // A `$dynamicRef` outside a generic envelope has no parameter to name.
      {"{$dynamicRef: '#T'}",
       err("$dynamicRef \"#T\" names no $dynamicAnchor declared by the enclosing component, "
           "whose type parameters are []")},
      {"{$dynamicRef: '#/x'}", "any"},
      {"{$dynamicRef: '#'}", "any"},
  });
}

TEST(SchemaLowering, TypeRefs) {
  const LowerContext context = base_context();
  // A reference lowers to the named reference itself and ignores sibling keywords. Anything else
  // becomes an inline schema named from the full name path, here Pet plus Tags.
  auto ref = [&](const char* yaml) {
    auto r = lower_type_ref(parse_yaml(yaml), {"pet", "tags"}, kLocation, context);
    return r.has_value() ? ref_text(*r) : r.error().display();
  };
  EXPECT_EQ(ref("{$ref: '#/components/schemas/Dog', type: integer}"), "@Dog");
  EXPECT_EQ(ref("{type: string}"), "PetTags:string");
  EXPECT_EQ(ref("true"), "PetTags:any");
  EXPECT_EQ(ref("{$ref: 5}"), err("`$ref` must be a string"));

  // Inside a component with a relative `$id`, a fragment-only reference
  // resolves against that `$id`.
  LowerContext inside = base_context();
  inside.enclosing = resolve_component_id("pet", "pet.json");
  auto r = lower_type_ref(parse_yaml("{$ref: '#/components/schemas/Dog'}"), {"pet"}, kLocation, inside);
  ASSERT_FALSE(r.has_value());
  // The expected text comes from ref_not_found_error with the enclosing id, and it mentions the
  // openapi.json form of the reference. Written with that prefix, the same reference resolves to
  // Dog.
  EXPECT_EQ(r.error().display(),
            err(ref_not_found_error("#/components/schemas/Dog", inside.enclosing)));
  EXPECT_NE(r.error().display().find("openapi.json#/components/schemas/Dog"), std::string::npos);
  auto ok = lower_type_ref(parse_yaml("{$ref: 'openapi.json#/components/schemas/Dog'}"), {"pet"},
                           kLocation, inside);
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ref_text(*ok), "@Dog");
}

TEST(SchemaLowering, NamedSchemaAndPropertyFacts) {
  const LowerContext context = base_context();
  // Description and deprecated are read only when they have the right YAML type, so 5 and yes are
  // ignored. A referencing property keeps its own description, deprecated and default. Defaults
  // become literal values with sorted keys and tagged parts turned to null. An explicit null
  // default is stored as a null value rather than left absent.
  auto schema = lower_named_schema(
      parse_yaml("{type: object, description: A pet, deprecated: true, properties: {"
                 "a: {$ref: '#/components/schemas/Dog', description: The dog, deprecated: true, "
                 "default: {b: 1, a: [x, !t y]}}, "
                 "b: {type: string, default: null, description: 5, deprecated: yes}, c: true}}"),
      {"ßpet"}, kLocation, context);
  ASSERT_TRUE(schema.has_value()) << schema.error().display();
  // Upper camel casing of the component name ßpet gives the id SSpet.
  EXPECT_EQ(schema->id, "SSpet");
  EXPECT_EQ(schema->description, "A pet");
  EXPECT_TRUE(schema->deprecated);
  EXPECT_FALSE(schema->synthesized_from.has_value());
  EXPECT_TRUE(schema->type_params.empty());
  const auto& props = schema->kind.get_if<kind::Object>()->properties;
  const Property& a = *props.find("a");
  EXPECT_EQ(ref_text(a.schema), "@Dog");
  EXPECT_EQ(a.description, "The dog");
  EXPECT_TRUE(a.deprecated);
  ASSERT_TRUE(a.default_value.has_value());
  EXPECT_EQ(json_text(*a.default_value), "{a:[\"x\",null],b:1}");
  const Property& b = *props.find("b");
  EXPECT_FALSE(b.description.has_value());
  EXPECT_FALSE(b.deprecated);  // "yes" is a string in YAML 1.2
  ASSERT_TRUE(b.default_value.has_value());
  EXPECT_TRUE(b.default_value->is_null());
  const Property& c = *props.find("c");
  EXPECT_FALSE(c.default_value.has_value());
  EXPECT_FALSE(c.description.has_value());

  // Boolean schemas carry no description and are never deprecated.
  for (const char* yaml : {"true", "false"}) {
    auto s = lower_named_schema(parse_yaml(yaml), {"pet"}, kLocation, context);
    ASSERT_TRUE(s.has_value());
    EXPECT_FALSE(s->description.has_value());
    EXPECT_FALSE(s->deprecated);
  }
}

TEST(SchemaLowering, LiteralValues) {
  struct LiteralCase {
    const char* yaml;
    const char* expected;
  };
  // Literals render as JSON with object keys sorted, and integers keep the full signed and
  // unsigned 64-bit range. Tagged values, NaN, infinities and ~ become null, and non-string keys
  // are dropped. A tagged key counts as the same key, with the later value winning.
  const LiteralCase cases[] = {
      {"{b: 1, a: 2}", "{a:2,b:1}"},
      {"18446744073709551615", "18446744073709551615"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"!t 5", "null"},
      {"[1, !t x, [true]]", "[1,null,[true]]"},
      {".nan", "null"},
      {"-.inf", "null"},
      {"~", "null"},
      {"{1: a, x: b}", "{x:\"b\"}"},
      {"{!t a: 1, a: 2}", "{a:2}"},
      {"{a: 2, !t a: 1}", "{a:1}"},
      {"{a: !t {b: 1}}", "{a:null}"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_text(literal_value(parse_yaml(c.yaml))), c.expected) << c.yaml;
}

}  // namespace
}  // namespace quillmere
