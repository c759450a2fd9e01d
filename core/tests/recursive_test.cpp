/*
 * Tests recursive_schemas, which reports the names of schemas in an ApiModel that can reach
 * themselves through references, and collect_references, which lists the names one TypeKind refers
 * to under a given ReferenceRules. The small helpers below build models straight from kind values,
 * so each test states only the reference graph it needs. The cases cover hand-built edge cases,
 * the order of the result, an empty model, a comparison with a brute-force depth-first definition
 * on random graphs, a 100000-schema chain that checks stack depth and running time, and the
 * positions each rule follows.
 */
#include "quillmere/core/recursive.h"
#include "quillmere/core/references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

namespace quillmere {
namespace {

// Lets a test write k(kind::Bool{}) for any kind struct instead of spelling out the TypeKind
// conversion.
TypeKind k(auto kind) { return TypeKind{std::move(kind)}; }

TypeRef named(std::string name) { return TypeRef::named(std::move(name)); }

// The id "Inline" never enters m.schemas, so only the references nested inside the wrapped kind
// matter.
TypeRef inl(TypeKind kind) {
  Schema s;
  s.id = "Inline";
  s.kind = std::move(kind);
  return TypeRef::inline_schema(std::move(s));
}

// insert_or_assign means adding a name twice replaces the earlier schema rather than failing.
void add(ApiModel& m, const std::string& name, TypeKind kind) {
  Schema s;
  s.id = name;
  s.kind = std::move(kind);
  m.schemas.insert_or_assign(name, std::move(s));
}

// Properties are named p0, p1, ... in order and left not required, so whether they count depends
// on the rules following optional properties.
kind::Object props(std::vector<TypeRef> refs) {
  kind::Object o;
  int i = 0;
  for (auto& r : refs) {
    Property p;
    p.schema = std::move(r);
    o.properties.insert_or_assign("p" + std::to_string(i++), std::move(p));
  }
  return o;
}

using Names = std::set<std::string>;

TEST(RecursiveSchemas, EdgeCases) {
  ApiModel m;
  // Self refers to itself directly, while PairA and PairB close a two-schema cycle, one edge
  // through a property and the other through an alias.
  add(m, "Self", k(props({named("Self")})));
  add(m, "PairA", k(props({named("PairB")})));
  add(m, "PairB", k(kind::Alias{named("PairA")}));
  // A longer cycle through different kinds of positions.
  add(m, "Ring1", k(kind::Nullable{Box<TypeKind>(k(kind::Array{named("Ring2"), {}}))}));
  add(m, "Ring2", k(kind::OneOf{{inl(k(kind::Bool{})), named("Ring3")}, std::nullopt}));
  add(m, "Ring3", k(kind::AnyOf{{inl(k(kind::Tuple{{named("Ring4")}}))}}));
  add(m, "Ring4", k(kind::AllOf{{inl(k(props({named("Ring1")})))}}));
  // Refers to a recursive schema without lying on its cycle.
  add(m, "User", k(props({named("Self"), named("PairA")})));
  // Through additional properties only.
  kind::Object additional;
  // ViaAdditional is missing from the expected set below, so a reference reached only through
  // additional properties does not make a schema recursive.
  additional.additional.v = AdditionalProperties::Schema{named("ViaAdditional")};
  add(m, "ViaAdditional", k(additional));
  // Through a discriminator mapping only.
  kind::OneOf mapped;
  // ViaMapping is also left out: the mapping is not followed, and its one variant, Leaf, is a
  // string that refers to nothing.
  mapped.variants = {named("Leaf")};
  mapped.discriminator = Discriminator{"type", {}};
  mapped.discriminator->mapping.insert_or_assign("self", "ViaMapping");
  add(m, "ViaMapping", k(mapped));
  add(m, "Leaf", k(kind::String{}));
  // Unknown names are ignored.
  add(m, "Dangling", k(props({named("Nowhere")})));
  // Through an instance of an envelope: the schema is recursive, the
  // envelope is not (a type parameter refers to nothing).
  add(m, "Envelope", k(props({inl(k(kind::TypeParam{"T"}))})));
  // Envelope holds only a type parameter and stays out, while Wrapped reaches itself through the
  // argument it passes to its Envelope instance.
  m.schemas.find("Envelope")->type_params = {"T"};
  OrderedMap<TypeRef> args;
  args.insert_or_assign("T", named("Wrapped"));
  add(m, "Wrapped", k(props({TypeRef::instance("Envelope", args)})));
  // Enum bases and type parameters contribute nothing.
  kind::Enum e;
  e.base = Box<TypeKind>(k(kind::String{}));
  add(m, "AnEnum", k(e));

  // Ring1 to Ring4 are all in, which shows nullable, array, oneOf, anyOf, tuple and allOf
  // positions are all followed; User only points at cycles and is not on one.
  EXPECT_EQ(recursive_schemas(m),
            (Names{"PairA", "PairB", "Ring1", "Ring2", "Ring3", "Ring4", "Self", "Wrapped"}));
}

TEST(RecursiveSchemas, ByteOrderWhateverTheModelOrder) {
  ApiModel m;
  // The result is a std::set, so it iterates in byte order: 'A' (0x41) comes before '_' (0x5F),
  // which comes before the lowercase 'b' and 'z'.
  for (const char* name : {"zeta", "Alpha", "beta", "_x"}) add(m, name, k(props({named(name)})));
  const Names got = recursive_schemas(m);
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()),
            (std::vector<std::string>{"Alpha", "_x", "beta", "zeta"}));
}

TEST(RecursiveSchemas, EmptyModel) { EXPECT_TRUE(recursive_schemas(ApiModel{}).empty()); }

// The definition taken literally: a depth-first search from every schema,
// looking for a way back to it.
Names reference_definition(const ApiModel& m, const std::map<std::string, Names>& graph) {
  Names result;
  // The start is never pushed, only its successors, so a schema counts only when a path of at
  // least one edge leads back to it.
  for (const auto& [start, unused] : graph) {
    Names visited;
    std::vector<std::string> todo(graph.at(start).begin(), graph.at(start).end());
    bool found = false;
    while (!todo.empty() && !found) {
      const std::string cur = todo.back();
      todo.pop_back();
      // The start is tested before being marked visited, so reaching it again ends the search at
      // once.
      if (cur == start) found = true;
      else if (visited.insert(cur).second)
        for (const auto& next : graph.at(cur)) todo.push_back(next);
    }
    if (found) result.insert(start);
  }
  (void)m;
  return result;
}

TEST(RecursiveSchemas, MatchesDefinitionOnRandomGraphs) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 200; ++round) {
    // Each round draws 1 to 25 schemas and 0 to 2 references per schema, so some rounds have no
    // edges at all.
    const int n = 1 + static_cast<int>(rng() % 25);
    const int edges_per = static_cast<int>(rng() % 3);
    ApiModel m;
    std::map<std::string, Names> graph;
    for (int i = 0; i < n; ++i) {
      const std::string name = "S" + std::to_string(i);
      std::vector<TypeRef> refs;
      Names& out = graph[name];
      for (int e = 0; e < edges_per; ++e) {
        // Targets n and n+1 name schemas that do not exist; they are kept out of the reference
        // graph, just as recursive_schemas ignores unknown names.
        const int target = static_cast<int>(rng() % (n + 2));  // may name a missing schema
        const std::string t = "S" + std::to_string(target);
        // Place the reference in a random position.
        switch (rng() % 4) {
          case 0: refs.push_back(named(t)); break;
          case 1: refs.push_back(inl(k(kind::Array{named(t), {}}))); break;
          case 2: {
            OrderedMap<TypeRef> args;
            args.insert_or_assign("T", named(t));
            // The instance target "Missing" is not in the model, yet the argument t is still
            // entered as an edge, so recursive_schemas must follow instance arguments even when
            // the target is unknown.
            refs.push_back(TypeRef::instance("Missing", args));
            break;
          }
          default: refs.push_back(inl(k(kind::Nullable{Box<TypeKind>(k(kind::Alias{named(t)}))}))); break;
        }
        // Only targets below n become edges, matching the schemas that actually exist.
        if (target < n) out.insert(t);
      }
      add(m, name, k(props(std::move(refs))));
    }
    ASSERT_EQ(recursive_schemas(m), reference_definition(m, graph)) << "round " << round;
  }
}

TEST(RecursiveSchemas, LongChainsStayLinearAndShallow) {
  // One cycle through 50000 schemas plus a 50000-long tail leading into it:
  // neither may exhaust the stack nor take quadratic time.
  constexpr int kCycle = 50000;
  ApiModel m;
  m.schemas.reserve(2 * kCycle);
  for (int i = 0; i < kCycle; ++i)
    add(m, "C" + std::to_string(i), k(kind::Alias{named("C" + std::to_string((i + 1) % kCycle))}));
  for (int i = 0; i < kCycle; ++i)
    add(m, "T" + std::to_string(i),
        k(kind::Alias{named(i + 1 < kCycle ? "T" + std::to_string(i + 1) : std::string("C0"))}));
  const Names got = recursive_schemas(m);
  // Exactly the kCycle C schemas are recursive; the expected count leaves no room for any T.
  EXPECT_EQ(got.size(), static_cast<std::size_t>(kCycle));
  EXPECT_TRUE(got.count("C0"));
  EXPECT_TRUE(got.count("C49999"));
  EXPECT_FALSE(got.count("T0"));
}

// What each rule follows: required and optional properties (an optional
// inline one only when optional properties are followed), additional
// properties, instance targets and arguments, variants; never mappings.
TEST(CollectReferences, Rules) {
  kind::Object o;
  Property required;
  required.required = true;
  required.schema = named("Req");
  o.properties.insert_or_assign("req", std::move(required));
  Property optional_named;
  optional_named.schema = named("OptNamed");
  o.properties.insert_or_assign("opt_named", std::move(optional_named));
  Property optional_inline;
  kind::Array items;
  items.items = named("OptInline");
  // This optional reference is nested in an inline array, and it drops out only in the third case,
  // where optional properties are not followed; the optional named reference stays in every case.
  optional_inline.schema = inl(k(std::move(items)));
  o.properties.insert_or_assign("opt_inline", std::move(optional_inline));
  o.additional.v = AdditionalProperties::Schema{named("Extra")};
  kind::OneOf variants;
  variants.variants.push_back(named("Variant"));
  Discriminator discriminator;
  discriminator.property_name = "kind";
  // Mapped, the mapping target, appears in no expected list.
  discriminator.mapping.insert_or_assign("x", "Mapped");
  variants.discriminator = std::move(discriminator);
  Property choice;
  choice.required = true;
  choice.schema = inl(k(std::move(variants)));
  o.properties.insert_or_assign("choice", std::move(choice));
  const TypeKind kind = k(std::move(o));

  struct Case {
    ReferenceRules rules;
    std::vector<std::string_view> expected;  // sorted
  };
  const Case cases[] = {
      {{}, {"OptInline", "OptNamed", "Req", "Variant"}},
      {{.additional_properties = true}, {"Extra", "OptInline", "OptNamed", "Req", "Variant"}},
      {{.optional_properties = false}, {"OptNamed", "Req", "Variant"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string_view> got;
    // got is sorted before comparing because collect_references appends in its own order; any
    // duplicates it appends would still show up in the comparison.
    collect_references(kind, c.rules, got);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace quillmere
