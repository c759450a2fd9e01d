// components.schemas lowered into schemas and instantiations: naming,
// lifting of inline objects, the checks of type parameters, and depth.
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "ir/normalize/components.h"
#include "support/cpu_time.h"
#include "support/type_text.h"

namespace quillmere {
namespace {

using testing::kind_text;
using testing::parse_yaml;
using testing::ref_text;

// "Id=kind" for each schema in map order, separated by "; ", or the error.
std::string lower_text(const std::string& components) {
  auto lowered = lower_component_schemas(parse_yaml("components:\n  schemas:\n" + components));
  if (!lowered) return lowered.error().display();
  std::string out;
  for (const auto& [id, schema] : lowered->schemas) {
    if (!out.empty()) out += "; ";
    EXPECT_EQ(id, schema.id);
    out += id + "=" + kind_text(schema.kind);
  }
  return out;
}

std::string at(const std::string& key, const std::string& message) {
  return "invalid spec at #/components/schemas/" + key + ": " + message;
}

struct Case {
  std::string components;
  std::string expected;
};

void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(lower_text(c.components), c.expected) << c.components;
}

TEST(Components, WithoutComponentSchemas) {
  for (const char* text : {"{}", "components: {}", "components: {schemas: [a]}", "components: !t {schemas: !t {}}"}) {
    auto lowered = lower_component_schemas(parse_yaml(text));
    ASSERT_TRUE(lowered.has_value()) << text;
    EXPECT_TRUE(lowered->schemas.empty());
    EXPECT_TRUE(lowered->instantiations.empty());
  }
}

TEST(Components, NamesAndOrder) {
  run({
      {"    pet: {type: string}\n    Pet: {type: integer}\n    other: true\n",
       "Pet=string; Pet2=integer; Other=any"},
      {"    ßpet: {type: string}\n    my_pet: {type: string}\n    0: {type: string}\n",
       "invalid spec at #/components/schemas: schema name must be a string"},
      {"    ßpet: {type: string}\n    my_pet: {type: string}\n    _x: {type: string}\n",
       "SSpet=string; My_pet=string; _x=string"},
      {"    !t tagged: {type: string}\n", "Tagged=string"},
      {"    pet: {type: foo}\n", at("pet", "unsupported `type`: foo")},
      // The `$id` of a component is the base of its references.
      {"    pet: {$id: pet.json, type: array, items: {$ref: '#/components/schemas/other'}}\n"
       "    other: {type: string}\n",
       at("pet", "$ref \"#/components/schemas/other\" names no schema: component \"pet\" "
                 "declares $id \"pet.json\", which is the base every $ref inside it resolves "
                 "against, so \"#/components/schemas/other\" points inside \"pet\" itself rather "
                 "than at the document; write it as \"openapi.json#/components/schemas/other\" "
                 "to reach the document (\"openapi.json\" is quillmere's own name for the "
                 "document, not this file's name; write it exactly as shown)")},
      {"    pet: {$id: pet.json, type: array, items: {$ref: "
       "'openapi.json#/components/schemas/other'}}\n    other: {type: string}\n    "
       "third: {type: array, items: {$ref: '#/components/schemas/other'}}\n",
       "Pet=array(@Other); Other=string; Third=array(@Other)"},
  });
}

// Keys whose schema names collide stay distinct models: the first keeps its
// name, a later one takes the next suffix that no key names, its inline
// schemas are named after it, and each `$ref` reaches its own key's schema.
TEST(Components, CollidingKeys) {
  run({
      {"    pet: {type: string}\n    Pet: {type: integer}\n    Pet2: {type: boolean}\n",
       "Pet=string; Pet3=integer; Pet2=bool"},
      {"    Pet: {type: string}\n    pet:\n      type: object\n      properties:\n"
       "        owner: {type: object, properties: {n: true}}\n        k: {enum: [a], type: string}\n",
       "Pet=string; Pet2=object{owner:@Pet2Owner,k:Pet2K:enum<string>[\"a\"]}; Pet2Owner=object{n:Pet2OwnerN:any}"},
      {"    tree: {oneOf: [{$ref: '#/components/schemas/Tree'}, {type: string}]}\n"
       "    Tree: {type: object, properties: {t: {$ref: '#/components/schemas/tree'}}}\n",
       "Tree=oneOf(@Tree2|TreeVariant1:string); Tree2=object{t:@Tree}"},
      // A discriminator's mapping entry, a pointer or a bare key, names the
      // schema its component became.
      {"    pet: {type: object, properties: {a: true}}\n    Pet: {type: object, properties: {b: true}}\n"
       "    u:\n      oneOf: [{$ref: '#/components/schemas/pet'}, {$ref: '#/components/schemas/Pet'}]\n"
       "      discriminator: {propertyName: k, mapping: {x: '#/components/schemas/pet', y: "
       "'#/components/schemas/Pet', z: Pet}}\n",
       "Pet=object{a:PetA:any}; Pet2=object{b:Pet2B:any}; "
       "U=oneOf(@Pet|@Pet2){disc=k,x->Pet,y->Pet2,z->Pet2}"},
      // Keys equal as text (one tagged) are one key: the later wins in place.
      {"    pet: {type: string}\n    !t pet: {type: integer}\n", "Pet=integer"},
  });
}

// A `$ref` fragment is a JSON pointer: "~1" and "~0" escapes and percent
// escapes are decoded ("~1" before "~0"), while a raw key that the pointer
// names as written is found first.
TEST(Components, EscapedReferences) {
  const std::string keys =
      "    a/b: {type: string}\n    a~b: {type: integer}\n    a b: {type: boolean}\n"
      "    \u00e9: {type: number}\n    x~1y: {type: string}\n    x/y: {type: integer}\n"
      "    a~1: {type: integer}\n";
  const auto holder = [&](const std::string& ref) {
    return keys + "    holder: {type: object, properties: {p: {$ref: '#/components/schemas/" + ref +
           "'}}}\n";
  };
  const std::string names = "A/b=string; A~b=integer; A b=bool; \u00c9=number; X~1y=string; "
                            "X/y=integer; A~1=integer; ";
  run({
      {holder("a~1b"), names + "Holder=object{p:@A/b}"},
      {holder("a/b"), names + "Holder=object{p:@A/b}"},
      {holder("a~0b"), names + "Holder=object{p:@A~b}"},
      {holder("a%20b"), names + "Holder=object{p:@A b}"},
      {holder("%C3%A9"), names + "Holder=object{p:@\u00c9}"},
      {holder("%c3%a9"), names + "Holder=object{p:@\u00c9}"},
      {holder("a~01"), names + "Holder=object{p:@A~1}"},
      {holder("x~1y"), names + "Holder=object{p:@X~1y}"},
      {holder("a%2"), at("holder/properties/p", "$ref \"#/components/schemas/a%2\" names no schema in this "
                                   "document")},
  });
}

// A component that is only a `$ref` leading back to itself names no type.
TEST(Components, ReferenceCycles) {
  const std::string tail = "), so it names no type";
  run({
      {"    a: {$ref: '#/components/schemas/a'}\n",
       at("a", "component \"a\" is only a $ref, and following such $refs leads back to it "
               "(\"a\" -> \"a\"" + tail)},
      {"    s: {type: string}\n    b: {$ref: '#/components/schemas/c'}\n"
       "    c: {$ref: '#/components/schemas/d', description: again}\n"
       "    d: {$ref: '#/components/schemas/b'}\n",
       at("b", "component \"b\" is only a $ref, and following such $refs leads back to it "
               "(\"b\" -> \"c\" -> \"d\" -> \"b\"" + tail)},
      // Reported at the cycle's first component, not at one leading into it.
      {"    in: {$ref: '#/components/schemas/y'}\n    x: {$ref: '#/components/schemas/y'}\n"
       "    y: {$ref: '#/components/schemas/x'}\n",
       at("x", "component \"x\" is only a $ref, and following such $refs leads back to it "
               "(\"x\" -> \"y\" -> \"x\"" + tail)},
      // Keys whose names collide are followed by their own names.
      {"    t: {$ref: '#/components/schemas/T'}\n    T: {$ref: '#/components/schemas/t'}\n",
       at("t", "component \"t\" is only a $ref, and following such $refs leads back to it "
               "(\"t\" -> \"T\" -> \"t\"" + tail)},
      // A cycle through anything but a bare `$ref` is no alias cycle.
      {"    a: {$ref: '#/components/schemas/b'}\n    b: {type: array, items: {$ref: '#/components/schemas/a'}}\n",
       "A=alias(@B); B=array(@A)"},
      {"    a: {$ref: '#/components/schemas/B'}\n    B: {type: string}\n    b: {$ref: '#/components/schemas/a'}\n",
       "A=alias(@B); B=string; B2=alias(@A)"},
  });
}

// A cycle whose every step is a `$ref`, a union variant, an `allOf` part or
// a nullable wrapper is refused; one through a property, items or
// additional properties is a recursive type.
TEST(Components, CyclesThroughUnionsAndAllOf) {
  const auto refused = [](const std::string& key, const std::string& path) {
    return at(key, "component \"" + key + "\" leads back to itself through `$ref`s, `oneOf`/`anyOf` "
                   "variants, `allOf` parts and nullable types alone (" + path + "), so it names no "
                   "type; a recursive type must pass through an object property or array items");
  };
  run({
      {"    a: {anyOf: [{$ref: '#/components/schemas/a'}, {type: 'null'}]}\n",
       refused("a", "\"a\" -> \"a\"")},
      {"    s: {type: string}\n    a: {oneOf: [{$ref: '#/components/schemas/b'}, {type: string}]}\n"
       "    b: {oneOf: [{$ref: '#/components/schemas/a'}, {type: integer}]}\n",
       refused("a", "\"a\" -> \"b\" -> \"a\"")},
      {"    a:\n      allOf:\n        - $ref: '#/components/schemas/a'\n"
       "        - {type: object, properties: {x: {type: string}}}\n",
       refused("a", "\"a\" -> \"a\"")},
      {"    pet:\n      oneOf: [{$ref: '#/components/schemas/pet'}, {$ref: '#/components/schemas/cat'}]\n"
       "      discriminator: {propertyName: kind}\n"
       "    cat: {type: object, properties: {kind: {type: string}}}\n",
       refused("pet", "\"pet\" -> \"pet\"")},
      // Through a `$ref`, a nullable type and an inline union, reported at
      // the first component of the cycle in document order.
      {"    in: {$ref: '#/components/schemas/y'}\n    x: {type: ['null', object], allOf: [{$ref: '#/components/schemas/y'}]}\n"
       "    y: {$ref: '#/components/schemas/z'}\n"
       "    z: {oneOf: [{anyOf: [{$ref: '#/components/schemas/x'}]}, {type: string}]}\n",
       refused("x", "\"x\" -> \"y\" -> \"z\" -> \"x\"")},
      {"    c: {$ref: '#/components/schemas/c2'}\n    c2: {oneOf: [{$ref: '#/components/schemas/c'}]}\n",
       refused("c", "\"c\" -> \"c2\" -> \"c\"")},
      // Recursive types: items, a property, additional properties, a tuple.
      {"    t: {oneOf: [{type: array, items: {$ref: '#/components/schemas/t'}}, {type: string}]}\n",
       "T=oneOf(TVariant0:array(@T)|TVariant1:string)"},
      {"    n: {anyOf: [{type: object, properties: {next: {$ref: '#/components/schemas/n'}}}, {type: 'null'}]}\n",
       "N=anyOf(@NVariant0|NVariant1:null); NVariant0=object{next:@N}"},
      {"    m: {oneOf: [{type: object, additionalProperties: {$ref: '#/components/schemas/m'}}, {type: integer}]}\n",
       "M=oneOf(MVariant0:object{+extra=@M}|MVariant1:integer)"},
      {"    e:\n      oneOf:\n        - {type: array, prefixItems: [{$ref: '#/components/schemas/e'}]}\n"
       "        - {type: number}\n",
       "E=oneOf(EVariant0:tuple(@E)|EVariant1:number)"},
  });
}

TEST(Components, Lifting) {
  run({
      // An inline object with properties becomes a schema of its own,
      // appended after all components.
      {"    pet: {type: object, properties: {owner: {type: object, properties: {n: {type: "
       "string}}}}}\n    z: {type: string}\n",
       "Pet=object{owner:@PetOwner}; Z=string; PetOwner=object{n:PetOwnerN:string}"},
      {"    pet: {type: object, properties: {owner: {type: object, properties: {n: true}}}}\n"
       "    PetOwner: {type: string}\n",
       "Pet=object{owner:@PetOwner2}; PetOwner=string; PetOwner2=object{n:PetOwnerN:any}"},
      // Nullable: the object is lifted, the property becomes anyOf with null.
      {"    pet: {type: object, properties: {owner: {type: [object, 'null'], description: d, "
       "properties: {n: true}}}}\n",
       "Pet=object{owner:PetOwner:anyOf(@PetOwner|Null:null)}; PetOwner=object{n:PetOwnerN:any}"},
      // oneOf with one inline object: lifted under the holder's id.
      {"    pet: {type: object, properties: {owner: {oneOf: [{type: object, properties: {n: "
       "true}}, {type: 'null'}]}}}\n",
       "Pet=object{owner:PetOwner:oneOf(@PetOwner|PetOwnerVariant1:null)}; "
       "PetOwner=object{n:PetOwnerVariant0N:any}"},
      {"    pet: {type: object, properties: {owner: {anyOf: [{type: object, properties: {n: "
       "true}}, {type: object, properties: {m: true}}]}}}\n",
       "Pet=object{owner:PetOwner:anyOf(@PetOwnerVariant0|@PetOwnerVariant1)}; "
       "PetOwnerVariant0=object{n:PetOwnerVariant0N:any}; "
       "PetOwnerVariant1=object{m:PetOwnerVariant1M:any}"},
      // A component that is itself a oneOf: its kind is walked, so the
      // member is lifted under its own id.
      {"    pet: {oneOf: [{type: object, properties: {n: true}}, {type: string}]}\n",
       "Pet=oneOf(@PetVariant0|PetVariant1:string); PetVariant0=object{n:PetVariant0N:any}"},
      // Objects without properties stay inline; so do allOf parts, while
      // objects nested inside them are lifted.
      {"    pet: {type: object, properties: {m: {type: object, additionalProperties: {type: "
       "object, properties: {v: true}}}}}\n",
       "Pet=object{m:PetM:object{+extra=@PetMAdditional}}; "
       "PetMAdditional=object{v:PetMAdditionalV:any}"},
      {"    pet: {allOf: [{type: object, properties: {a: {type: object, properties: {b: "
       "true}}}}, {$ref: '#/components/schemas/o'}]}\n    o: {type: string}\n",
       "Pet=allOf(PetVariant0:object{a:@PetVariant0A}&@O); O=string; "
       "PetVariant0A=object{b:PetVariant0AB:any}"},
      // Two levels: breadth first.
      {"    a: {type: object, properties: {b: {type: object, properties: {c: {type: object, "
       "properties: {d: true}}}}}}\n    z: {type: object, properties: {y: {type: object, "
       "properties: {x: true}}}}\n",
       "A=object{b:@AB}; Z=object{y:@ZY}; AB=object{c:@ABC}; ZY=object{x:ZYX:any}; "
       "ABC=object{d:ABCD:any}"},
      // Arrays, tuples and nullables are walked.
      {"    pet: {type: object, properties: {tags: {type: array, items: {type: object, "
       "properties: {t: true}}}}}\n",
       "Pet=object{tags:PetTags:array(@PetTagsItem)}; PetTagsItem=object{t:PetTagsItemT:any}"},
      {"    pet: {type: array, prefixItems: [{type: object, properties: {t: true}}]}\n",
       "Pet=tuple(@Pet0); Pet0=object{t:Pet0T:any}"},
      {"    pet: {type: [array, 'null'], items: {type: object, properties: {t: true}}}\n",
       "Pet=?array(@PetItem); PetItem=object{t:PetItemT:any}"},
      // A component that is an object is never lifted out of itself.
      {"    pet: {type: object, properties: {a: true}}\n", "Pet=object{a:PetA:any}"},
  });
}

TEST(Components, LiftedSchemasCarryNoDescription) {
  auto lowered = lower_component_schemas(parse_yaml(R"(
components:
  schemas:
    pet:
      type: object
      properties:
        owner: {type: object, description: The owner, deprecated: true, properties: {n: true}}
)"));
  ASSERT_TRUE(lowered.has_value());
  const Schema& owner = *lowered->schemas.find("PetOwner");
  EXPECT_FALSE(owner.description.has_value());
  EXPECT_FALSE(owner.deprecated);
  EXPECT_FALSE(owner.synthesized_from.has_value());
  EXPECT_TRUE(owner.type_params.empty());
}

TEST(Components, LiftingHelpers) {
  // An operation-side use: names are claimed in a shared set.
  TakenNames taken{"Body"};
  std::vector<Schema> lifted;
  Schema object;
  object.id = "Body";
  kind::Object k;
  k.properties.insert_or_assign("a", Property{TypeRef::named("X"), false, {}, false, {}});
  object.kind = TypeKind{k};
  TypeRef ref = TypeRef::inline_schema(object);
  lift_type_ref(ref, taken, lifted);
  EXPECT_EQ(ref_text(ref), "@Body2");
  ASSERT_EQ(lifted.size(), 1u);
  EXPECT_EQ(lifted[0].id, "Body2");
  EXPECT_TRUE(taken.contains("Body2"));

  // Named and instance references are left alone.
  TypeRef named = TypeRef::named("Body");
  lift_type_ref(named, taken, lifted);
  EXPECT_EQ(ref_text(named), "@Body");
  OrderedMap<TypeRef> args;
  args.insert_or_assign("T", TypeRef::inline_schema(object));
  TypeRef instance = TypeRef::instance("Page", args);
  lift_type_ref(instance, taken, lifted);
  EXPECT_EQ(ref_text(instance), "Page<T=Body:object{a:@X}>");
  EXPECT_EQ(lifted.size(), 1u);
}

const std::string kEnvelope = R"(
    box:
      $id: box.json
      $defs: {t: {$dynamicAnchor: T}}
      type: object
      properties:
        v: {$dynamicRef: '#T'}
)";

std::string envelope_with_anchor(const std::string& anchor, const std::string& extra = "") {
  return "    env:\n      $id: env.json\n      $defs: {a: {$dynamicAnchor: '" + anchor +
         "'}}\n      type: array\n      items: {$dynamicRef: '#" + anchor + "'}\n" + extra;
}

TEST(Components, TypeParameterChecks) {
  run({
      {kEnvelope, "Box=object{v:BoxV:$T}"},
      // The only use sits in an inline object that lifting moves out.
      {R"(
    box:
      $id: box.json
      $defs: {t: {$dynamicAnchor: T}}
      type: object
      properties:
        inner: {type: object, properties: {v: {$dynamicRef: '#T'}}}
)",
       at("box", "$dynamicRef \"#T\" sits inside an inline object, which quillmere lifts into a "
                 "schema of its own (\"BoxInner\"); a lifted schema declares no type parameters, "
                 "so give the inline object its own named component instead")},
      // A use in a property that a later key of the same name replaces is
      // not read as a schema.
      {R"(
    box:
      $id: box.json
      $defs: {t: {$dynamicAnchor: T}, u: {$dynamicAnchor: U}}
      type: object
      properties:
        a: {$dynamicRef: '#U'}
        !t a: {$dynamicRef: '#T'}
)",
       at("box", "generic envelope \"box\" declares $dynamicAnchor(s) [\"U\"] whose $dynamicRef "
                 "sits in a position quillmere does not read as a schema, so the parameter could "
                 "never be substituted")},
      {R"(
    e:
      $id: e.json
      $defs: {a: {$dynamicAnchor: item}, b: {$dynamicAnchor: Item}}
      type: object
      properties: {a: {$dynamicRef: '#item'}, b: {$dynamicRef: '#Item'}}
)",
       at("e", "generic envelope \"e\" declares $dynamicAnchor \"item\" and $dynamicAnchor "
               "\"Item\", whose type parameters both emit as \"Item\"; rename one of the "
               "$dynamicAnchors")},
      {envelope_with_anchor("z"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"z\", whose type parameter is "
                 "emitted as \"z\", which shadows the zod import (`import { z } from \"zod\"`) in "
                 "the generated factory; rename the $dynamicAnchor")},
      {envelope_with_anchor("Z"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"Z\", whose type parameter is "
                 "emitted as \"z\", which shadows the zod import (`import { z } from \"zod\"`) in "
                 "the generated factory; rename the $dynamicAnchor")},
      {envelope_with_anchor("_z"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"_z\", whose type parameter "
                 "is emitted as \"z\", which shadows the zod import (`import { z } from \"zod\"`) "
                 "in the generated factory; rename the $dynamicAnchor")},
      {envelope_with_anchor("pet", "    Pet: {type: string}\n"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"pet\", whose type parameter "
                 "is emitted as \"Pet\", which is already the name of component \"Pet\"; rename "
                 "the $dynamicAnchor")},
      {envelope_with_anchor("env"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"env\", whose type parameter "
                 "is emitted as \"Env\", which is already the name of component \"Env\"; rename "
                 "the $dynamicAnchor")},
      {envelope_with_anchor("holder_owner", "    holder: {type: object, properties: {owner: "
                                            "{type: object, properties: {n: true}}}}\n"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"holder_owner\", whose type "
                 "parameter is emitted as \"HolderOwner\", which is already the name of the "
                 "schema \"HolderOwner\" quillmere lifts out of an inline object; rename the "
                 "$dynamicAnchor")},
      // Anchors whose type parameter would have no usable name.
      {envelope_with_anchor("_"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"_\", whose type parameter "
                 "would be emitted as \"\", which does not begin with a letter; rename the "
                 "$dynamicAnchor")},
      {envelope_with_anchor("1st"),
       at("env", "generic envelope \"env\" declares $dynamicAnchor \"1st\", whose type parameter "
                 "would be emitted as \"1st\", which does not begin with a letter; rename the "
                 "$dynamicAnchor")},
      {envelope_with_anchor("élan"), "Env=array(EnvItem:$élan)"},
      {envelope_with_anchor("item_type"), "Env=array(EnvItem:$item_type)"},
  });
}

// Nested schemas as deep as a document may be, built without the reader.
DocumentValue nested(int depth, const std::function<DocumentValue(DocumentValue)>& wrap) {
  DocumentValue node{DocumentValue::Mapping{}};
  node.as_mapping()->emplace_back(DocumentValue("type"), DocumentValue("string"));
  for (int i = 0; i < depth; ++i) node = wrap(std::move(node));
  return node;
}

// Builds a mapping by moving each value in (a braced list would copy the
// nested trees at every level).
struct Map {
  DocumentValue::Mapping m;
  Map&& add(const char* key, DocumentValue value) && {
    m.emplace_back(DocumentValue(key), std::move(value));
    return std::move(*this);
  }
  operator DocumentValue() && { return DocumentValue(std::move(m)); }
};

DocumentValue document_with(DocumentValue schema) {
  DocumentValue::Mapping schemas;
  schemas.emplace_back(DocumentValue("deep"), std::move(schema));
  return Map{}.add("components", Map{}.add("schemas", DocumentValue(std::move(schemas))));
}

TEST(Components, DeepSchemasDoNotExhaustTheStack) {
  constexpr int kDepth = 1000;
  const std::vector<std::pair<std::string, std::function<DocumentValue(DocumentValue)>>> shapes = {
      {"items", [](DocumentValue inner) {
         return Map{}.add("type", "array").add("items", std::move(inner));
       }},
      {"nullable items", [](DocumentValue inner) {
         DocumentValue::Sequence type{DocumentValue("array"), DocumentValue("null")};
         return Map{}.add("type", DocumentValue(std::move(type))).add("items", std::move(inner));
       }},
      {"properties", [](DocumentValue inner) {
         return Map{}.add("type", "object").add("properties", Map{}.add("p", std::move(inner)));
       }},
      {"oneOf", [](DocumentValue inner) {
         DocumentValue::Sequence members;
         members.push_back(std::move(inner));
         members.push_back(Map{}.add("type", "object").add("properties", Map{}.add("q", true)));
         return Map{}.add("oneOf", DocumentValue(std::move(members)));
       }},
      {"allOf", [](DocumentValue inner) {
         DocumentValue::Sequence members;
         members.push_back(std::move(inner));
         return Map{}.add("allOf", DocumentValue(std::move(members)));
       }},
      {"additionalProperties", [](DocumentValue inner) {
         return Map{}.add("type", "object").add("additionalProperties", std::move(inner));
       }},
  };
  for (const auto& [name, wrap] : shapes) {
    DocumentValue doc = document_with(nested(kDepth, wrap));
    auto lowered = lower_component_schemas(doc);
    ASSERT_TRUE(lowered.has_value()) << name << ": " << lowered.error().display();
    EXPECT_GE(lowered->schemas.size(), 1u) << name;
  }

  // Deep literals: a property default and enum values.
  DocumentValue literal{DocumentValue::Sequence{}};
  for (int i = 0; i < kDepth; ++i) {
    DocumentValue::Sequence outer;
    outer.push_back(std::move(literal));
    literal = DocumentValue(std::move(outer));
  }
  DocumentValue::Sequence values;
  values.push_back(literal);
  DocumentValue default_literal = literal;
  DocumentValue with_literals =
      Map{}.add("type", "object")
          .add("properties",
               Map{}.add("d", Map{}.add("type", "string").add("default", std::move(default_literal)))
                   .add("e", Map{}.add("type", "string").add("enum", DocumentValue(std::move(values))))
                   .add("c", Map{}.add("const", std::move(literal)).add("type", "string")));
  auto literals = lower_component_schemas(document_with(std::move(with_literals)));
  ASSERT_TRUE(literals.has_value()) << literals.error().display();

  // A deep generic envelope, where every walk of the envelope analysis
  // meets the whole depth.
  DocumentValue leaf = Map{}.add("$dynamicRef", "#T");
  DocumentValue schema = std::move(leaf);
  for (int i = 0; i < kDepth; ++i) schema = Map{}.add("type", "array").add("items", std::move(schema));
  auto* m = schema.as_mapping();
  m->emplace_back(DocumentValue("$id"), DocumentValue("deep.json"));
  m->emplace_back(DocumentValue("$defs"), Map{}.add("t", Map{}.add("$dynamicAnchor", "T")));
  auto lowered = lower_component_schemas(document_with(std::move(schema)));
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
  EXPECT_EQ(lowered->schemas.find("Deep")->type_params, std::vector<std::string>{"T"});
}

TEST(Components, ManyTypeParametersStayLinear) {
  // One envelope declaring and using many anchors, and an instantiation
  // binding them all: every check looks anchors up in sets, so this takes
  // well under a second rather than minutes.
  constexpr int kAnchors = 50000;
  DocumentValue::Mapping defs, properties, bindings;
  for (int i = 0; i < kAnchors; ++i) {
    const std::string anchor = "A" + std::to_string(i);
    defs.emplace_back(DocumentValue("d" + std::to_string(i)), Map{}.add("$dynamicAnchor", anchor));
    properties.emplace_back(DocumentValue("p" + std::to_string(i)),
                            Map{}.add("$dynamicRef", "#" + anchor));
    bindings.emplace_back(DocumentValue("d" + std::to_string(i)),
                          Map{}.add("$dynamicAnchor", anchor)
                              .add("$ref", "openapi.json#/components/schemas/pet"));
  }
  DocumentValue::Mapping schemas;
  schemas.emplace_back(DocumentValue("pet"), Map{}.add("type", "string"));
  schemas.emplace_back(DocumentValue("env"), Map{}.add("$id", "env.json")
                                                 .add("$defs", DocumentValue(std::move(defs)))
                                                 .add("type", "object")
                                                 .add("properties", DocumentValue(std::move(properties))));
  schemas.emplace_back(DocumentValue("inst"), Map{}.add("$id", "inst.json")
                                                  .add("$ref", "env.json")
                                                  .add("$defs", DocumentValue(std::move(bindings))));
  DocumentValue doc =
      Map{}.add("components", Map{}.add("schemas", DocumentValue(std::move(schemas))));

  const auto start = testing::cpu_time();
  auto lowered = lower_component_schemas(doc);
  const auto elapsed = testing::cpu_time() - start;
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
  EXPECT_EQ(lowered->schemas.find("Env")->type_params.size(), static_cast<std::size_t>(kAnchors));
  ASSERT_EQ(lowered->instantiations.size(), 1u);
  EXPECT_EQ(std::get<TypeInstance>(lowered->instantiations.front().second.v).args.size(),
            static_cast<std::size_t>(kAnchors));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST(Components, NamesBuiltFromNamingPathsAreBounded) {
  // An inline object d levels deep is named after its whole path, so the
  // names of a nest grow with d squared; aliases copy the nest into many
  // places.  A nest 220 deep under 20-byte property names, aliased into k
  // properties.
  const auto text = [](int copies) {
    std::string nest = "{type: string}";
    for (int i = 0; i < 220; ++i)
      nest = "{type: object, properties: {" + std::string(20, 'a') + ": " + nest + "}}";
    std::string s = "components:\n  schemas:\n    nest: &n " + nest +
                    "\n    many:\n      type: object\n      properties:\n";
    for (int k = 0; k < copies; ++k) s += "        k" + std::to_string(k) + ": *n\n";
    return s;
  };
  // Below the budget every name keeps its text in full.
  auto lowered = lower_component_schemas(parse_yaml(text(3)));
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
  std::string deepest = "ManyK2";
  for (int i = 0; i < 219; ++i) deepest += "A" + std::string(19, 'a');
  EXPECT_NE(lowered->schemas.find(deepest), nullptr);
  // 676 copies would take about 330 MB of names.
  lowered = lower_component_schemas(parse_yaml(text(676)));
  ASSERT_FALSE(lowered.has_value());
  const std::string error = lowered.error().display();
  EXPECT_TRUE(error.starts_with("invalid spec at #/components/schemas/many/properties/k"))
      << error.substr(0, 200);
  EXPECT_TRUE(error.ends_with(": naming this schema after its path would take the bytes of "
                              "names the model holds past 67108864, which is past what quillmere "
                              "will expand"))
      << error.substr(error.size() - std::min<std::size_t>(error.size(), 200));
}

TEST(Components, NamesCopiedWithInstantiationsAreBounded) {
  // Every `$ref` to an instantiation copies it, and with it the name of the
  // component it binds: here 100 KB, copied by an alias of a few bytes.
  const std::string name(100000, 'x');
  const auto entries = [&](int refs) {
    std::string s = "    env:\n      $id: env.json\n"
                    "      $defs: {t: {$dynamicAnchor: T}}\n      type: object\n"
                    "      properties: {v: {$dynamicRef: '#T'}}\n    " +
                    name +
                    ": {type: string}\n    inst:\n      $id: inst.json\n      $ref: env.json\n"
                    "      $defs: {t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/" +
                    name +
                    "'}}\n    many:\n      type: object\n      properties:\n"
                    "        p0: &r {$ref: '#/components/schemas/inst'}\n";
    for (int i = 1; i < refs; ++i) s += "        p" + std::to_string(i) + ": *r\n";
    return s;
  };
  auto lowered =
      lower_component_schemas(parse_yaml("components:\n  schemas:\n" + entries(100)));
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
  EXPECT_EQ(lowered->schemas.find("Many")->kind.get_if<kind::Object>()->properties.size(), 100u);
  // The expansion of `inst` holds the name once itself, so the 670th copy
  // (p669) is the one that passes the budget.
  EXPECT_EQ(lower_text(entries(2000)),
            at("many/properties/p669",
               "$ref \"#/components/schemas/inst\" names an instantiation, and copying it here "
               "would take the bytes of names the model holds past 67108864, which is past what "
               "quillmere will expand"));
}

TEST(Components, DeepSchemaThroughTheReader) {
  // As deep as the reader accepts, written as YAML flow text.
  std::string text = "components: {schemas: {deep: ";
  constexpr int kDepth = 990;
  for (int i = 0; i < kDepth; ++i) text += "{type: array, items: ";
  text += "{type: string}";
  for (int i = 0; i < kDepth; ++i) text += "}";
  text += "}}";
  auto lowered = lower_component_schemas(parse_yaml(text));
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
}

}  // namespace
}  // namespace quillmere
