// Generic envelopes and their instantiations: classification, the checks of
// the dynamic keywords, expansion (cycles, depth, size), the index entries
// and the references that bind nothing.
#include <chrono>

#include <gtest/gtest.h>

#include "ir/dynamic/envelopes.h"
#include "ir/normalize/components.h"
#include "ir/normalize/refs.h"
#include "ir/normalize/schema.h"
#include "support/cpu_time.h"
#include "support/type_text.h"

namespace quillmere {
namespace {

using testing::kind_text;
using testing::parse_yaml;
using testing::ref_text;

// The envelope "page" with the type parameter T, and its instantiation
// "petPage" for "pet".
const std::string kPage = R"(
    pet: {type: object, properties: {name: {type: string}}}
    page:
      $id: page.json
      $defs:
        t: {$dynamicAnchor: T}
      type: object
      properties:
        items: {type: array, items: {$dynamicRef: '#T'}}
    petPage:
      $id: pet-page.json
      $ref: page.json
      $defs:
        t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/pet'}
)";

std::string settled_text(const SettledComponents& settled) {
  std::string out;
  for (const auto& [key, entry] : settled) {
    if (!out.empty()) out += " ";
    out += key + "=";
    std::visit(Overloaded{
                   [&](const SettledComponent::Plain&) { out += "plain"; },
                   [&](const SettledComponent::Envelope& e) {
                     out += "envelope" + debug_string_list(e.anchors);
                   },
                   [&](const SettledComponent::Instantiated& i) {
                     out += ref_text(TypeRef{i.instance});
                   },
               },
               entry.v);
  }
  return out;
}

// The settled components of a document whose component schemas are
// `components` (indented by four), or the error text.
std::string settle(const std::string& components, LowerContext* keep = nullptr) {
  DocumentValue doc = parse_yaml("components:\n  schemas:\n" + components);
  auto context = build_ref_index(doc);
  if (!context) return context.error().display();
  auto settled = resolve_envelopes(doc, *context);
  if (!settled) return settled.error().display();
  if (keep) *keep = std::move(*context);
  return settled_text(*settled);
}

std::string at(const std::string& key, const std::string& message) {
  return "invalid spec at #/components/schemas/" + key + ": " + message;
}

TEST(Envelopes, SettlesAndRecordsTheInstantiation) {
  LowerContext context;
  EXPECT_EQ(settle(kPage, &context), "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet>");
  EXPECT_EQ(context.envelope_names.names(), std::vector<std::string>{"Page"});
  const std::string base(kInternalBaseUri);
  const std::string root(kDocumentRoot);
  auto lookup = [&](const std::string& uri) {
    const TypeRef* r = context.index.get(uri);
    return r ? ref_text(*r) : "-";
  };
  EXPECT_EQ(lookup(root + "/pet-page.json"), "Page<T=@Pet>");
  EXPECT_EQ(lookup(base + "#/components/schemas/petPage"), "Page<T=@Pet>");
  EXPECT_EQ(lookup(root + "/page.json"), "@Page");
  EXPECT_TRUE(context.type_params.empty());
  EXPECT_FALSE(context.enclosing.has_value());
}

TEST(Envelopes, NoComponentSchemasLeavesTheContextUnchanged) {
  for (const char* text : {"{}", "components: {schemas: 5}"}) {
    DocumentValue doc = parse_yaml(text);
    auto context = build_ref_index(doc);
    ASSERT_TRUE(context.has_value());
    auto settled = resolve_envelopes(doc, *context);
    ASSERT_TRUE(settled.has_value());
    EXPECT_TRUE(settled->empty());
    EXPECT_TRUE(context->envelope_names.empty());
    EXPECT_EQ(context->index.size(), 0u);
  }
}

TEST(Envelopes, DynamicRefNames) {
  struct Case {
    const char* yaml;
    const char* expected;
  };
  const Case cases[] = {
      {"{$dynamicRef: '#T'}", "T"},   {"{$dynamicRef: '#Tee'}", "Tee"},
      {"{$dynamicRef: '#'}", "-"},    {"{$dynamicRef: '#/x'}", "-"},
      {"{$dynamicRef: '#a/b'}", "-"}, {"{$dynamicRef: 'T'}", "-"},
      {"{$dynamicRef: 5}", "-"},      {"!t {$dynamicRef: !u '#T'}", "T"},
      {"{!t $dynamicRef: '#T'}", "-"}, {"'#T'", "-"},
  };
  for (const auto& c : cases) {
    DocumentValue v = parse_yaml(c.yaml);
    auto name = dynamic_ref_name(v);
    EXPECT_EQ(name ? std::string(*name) : "-", c.expected) << c.yaml;
  }
}

TEST(Envelopes, LowerDynamicRef) {
  struct Case {
    const char* yaml;
    std::vector<std::string> params;
    std::string expected;
  };
  const Case cases[] = {
      {"{$dynamicRef: '#T'}", {"T"}, "$T"},
      {"{$dynamicRef: '#K', description: d}", {"T", "K"}, "$K"},
      {"{type: string}", {"T"}, "no use"},
      {"{$dynamicRef: '#/x'}", {"T"}, "no use"},
      {"{$dynamicRef: '#t'}", {"T"},
       "invalid spec at #/here: $dynamicRef \"#t\" names no $dynamicAnchor declared by the "
       "enclosing component, whose type parameters are [\"T\"]"},
      {"{$dynamicRef: '#T'}", {},
       "invalid spec at #/here: $dynamicRef \"#T\" names no $dynamicAnchor declared by the "
       "enclosing component, whose type parameters are []"},
  };
  for (const auto& c : cases) {
    auto r = lower_dynamic_ref(parse_yaml(c.yaml), c.params, "#/here");
    std::string text = !r ? r.error().display() : (*r ? kind_text(**r) : "no use");
    EXPECT_EQ(text, c.expected) << c.yaml;
  }
}

TEST(Envelopes, CountsKeysWithoutLookingThroughTags) {
  DocumentValue v = parse_yaml(
      "{a: 1, b: [{a: 2}, {c: {a: 3}}], !t a: 4, d: !t {a: 5}, e: {a: {a: 6}}, a2: a}");
  EXPECT_EQ(count_key_occurrences(v, "a"), 5u);
  EXPECT_EQ(count_key_occurrences(v, "z"), 0u);
}

TEST(Envelopes, RefusesDynamicKeywordsWhereTheyAreNotRead) {
  const std::string ref_stray =
      "uses $dynamicRef in a position quillmere does not recognise; a $dynamicRef is only "
      "understood in a generic envelope or in an instantiation of one";
  const std::string anchor_stray =
      "uses $dynamicAnchor in a position quillmere does not recognise; a $dynamicAnchor is only "
      "understood in a generic envelope or in an instantiation of one";
  struct Case {
    std::string components;
    std::string expected;
  };
  const Case cases[] = {
      // No `$id`.
      {"    x: {$defs: {t: {$dynamicAnchor: T}}, type: array, items: {$dynamicRef: '#T'}}\n",
       at("x", "component \"x\" " + ref_stray)},
      // No declared anchor.
      {"    x: {$id: x.json, type: array, items: {$dynamicRef: '#T'}}\n",
       at("x", "component \"x\" " + ref_stray)},
      // In an envelope, under `not`, under `$defs`, or written "#/x".
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: array, items: {$dynamicRef: "
       "'#T'}, not: {$dynamicRef: '#T'}}\n",
       at("x", "component \"x\" " + ref_stray)},
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}, u: {$dynamicRef: '#T'}}, type: "
       "array, items: {$dynamicRef: '#T'}}\n",
       at("x", "component \"x\" " + ref_stray)},
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: "
       "{$dynamicRef: '#T'}, b: {$dynamicRef: '#/x'}}}\n",
       at("x", "component \"x\" " + ref_stray)},
      // Below a `$ref` positions are not entered.
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: "
       "{$dynamicRef: '#T'}, b: {$ref: x.json, items: {$dynamicRef: '#T'}}}}\n",
       at("x", "component \"x\" " + ref_stray)},
      // Envelope-shaped but never uses `$dynamicRef`.
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: string}\n",
       at("x", "component \"x\" " + anchor_stray)},
      // Declares T twice.
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}, u: {$dynamicAnchor: T}}, type: "
       "array, items: {$dynamicRef: '#T'}}\n",
       at("x", "component \"x\" " + anchor_stray)},
      // Uses an anchor it does not declare.
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: "
       "{$dynamicRef: '#T'}, b: {$dynamicRef: '#U'}}}\n",
       at("x", "component \"x\" uses $dynamicRef \"#U\", but its $defs declares no such "
               "$dynamicAnchor; it declares [\"T\"]")},
      // Four keys: not an instantiation candidate.
      {"    x: {$id: x.json, $ref: page.json, description: d, $defs: {t: {$dynamicAnchor: T, "
       "$ref: 'openapi.json#/components/schemas/pet'}}}\n",
       at("x", "component \"x\" " + anchor_stray)},
      // An ordinary `$defs` entry beside the binding.
      {"    x: {$id: x.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
       "'openapi.json#/components/schemas/pet'}, o: {type: string}}}\n",
       at("x", "component \"x\" " + anchor_stray)},
      // Binding the same anchor twice.
      {"    x: {$id: x.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
       "'openapi.json#/components/schemas/pet'}, u: {$dynamicAnchor: T, $ref: "
       "'openapi.json#/components/schemas/pet'}}}\n",
       at("x", "component \"x\" " + anchor_stray)},
      // A tagged `$dynamicRef` value is looked through by the walk, so the
      // use is read; a tagged `$dynamicRef` key is never counted.
      {"    x: {$id: x.json, $defs: {t: {$dynamicAnchor: T}}, type: array, items: "
       "{$dynamicRef: !t '#T'}}\n",
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> x=envelope[\"T\"]"},
  };
  for (const auto& c : cases) EXPECT_EQ(settle(kPage + c.components), c.expected) << c.components;
}

TEST(Envelopes, RecursiveEnvelopesAndUnboundReferences) {
  const std::string loop = R"(
    loop: {$id: loop.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: {$dynamicRef: '#T'}}}
    loopPet: {$id: loop-pet.json, $ref: loop.json, $defs: {t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/pet'}}}
)";
  const std::string recursive =
      "generic envelope \"loop\" is recursive: it is reachable from itself, and a recursive "
      "envelope has no finite instantiation";
  struct Case {
    std::string components;
    std::string expected;
  };
  const Case cases[] = {
      // A property naming the envelope itself binds nothing.
      {"    x: {type: object, properties: {p: {$ref: page.json}}}\n",
       at("x", "component \"x\" references generic envelope \"Page\" without binding its "
               "$dynamicAnchors [\"T\"]")},
      {"    x: {type: object, properties: {p: {$ref: '#/components/schemas/page'}}}\n",
       at("x", "component \"x\" references generic envelope \"Page\" without binding its "
               "$dynamicAnchors [\"T\"]")},
      // Naming the instantiation is fine.
      {"    x: {type: object, properties: {p: {$ref: pet-page.json}}}\n",
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> x=plain"},
      // An instantiation binding T to the envelope itself.
      {"    x: {$id: x.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: page.json}}}\n",
       at("x", "component \"x\" references generic envelope \"Page\" without binding its "
               "$dynamicAnchors [\"T\"]")},
      // An envelope whose property names one of its own instantiations.
      {R"(
    loop: {$id: loop.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: {$dynamicRef: '#T'}, self: {$ref: loop-pet.json}}}
    loopPet: {$id: loop-pet.json, $ref: loop.json, $defs: {t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/pet'}}}
)",
       at("loop", recursive)},
      // The same through a plain component.
      {R"(
    loop: {$id: loop.json, $defs: {t: {$dynamicAnchor: T}}, type: object, properties: {a: {$dynamicRef: '#T'}, x: {$ref: 'openapi.json#/components/schemas/x'}}}
    x: {type: array, items: {$ref: loop-pet.json}}
    loopPet: {$id: loop-pet.json, $ref: loop.json, $defs: {t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/pet'}}}
)",
       at("loop", recursive)},
      // An instantiation of the envelope bound to one that refers back.
      {loop + "    x: {type: object, properties: {p: {$ref: loop-pet.json}}}\n",
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> loop=envelope[\"T\"] "
       "loopPet=Loop<T=@Pet> x=plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(settle(kPage + c.components), c.expected) << c.components;
}

TEST(Envelopes, Instantiation) {
  const std::string pair = R"(
    pair: {$id: pair.json, $defs: {t: {$dynamicAnchor: T}, k: {$dynamicAnchor: K}}, type: object, properties: {t: {$dynamicRef: '#T'}, k: {$dynamicRef: '#K'}}}
)";
  struct Case {
    std::string components;
    std::string expected;
  };
  const Case cases[] = {
      // Nested instantiation, expanded first even when written later.
      {"    pagedPetPages: {$id: paged.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
       "pet-page.json}}}\n" + kPage,
       "pagedPetPages=Page<T=Page<T=@Pet>> pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet>"},
      // The binding read against the instantiation's own `$id`.
      {R"(
    pet: {type: string}
    page: {$id: page.json, $defs: {t: {$dynamicAnchor: T}}, type: array, items: {$dynamicRef: '#T'}}
    petPage: {$id: pet-page.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: '#/components/schemas/pet'}}}
)",
       at("petPage", ref_not_found_error("#/components/schemas/pet",
                                         resolve_component_id("petPage", "pet-page.json")))},
      {kPage + "    x: {$id: x.json, $ref: nope.json, $defs: {t: {$dynamicAnchor: T, $ref: "
               "page.json}}}\n",
       at("x", ref_not_found_error("nope.json", resolve_component_id("x", "x.json")))},
      // Cycles: the key of the first one in the document.
      {kPage + "    self: {$id: self.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
               "self.json}}}\n",
       at("self", "component \"self\" is reachable from its own $dynamicAnchor bindings, and a "
                  "cyclic instantiation has no finite expansion")},
      {kPage + "    a: {$id: a.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
               "b.json}}}\n    b: {$id: b.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, "
               "$ref: a.json}}}\n",
       at("a", "component \"a\" is reachable from its own $dynamicAnchor bindings, and a cyclic "
               "instantiation has no finite expansion")},
      // Bindings of undeclared anchors are reported before unbound ones.
      {kPage + "    x: {$id: x.json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
               "page.json}, u: {$dynamicAnchor: U, $ref: page.json}}}\n",
       at("x", "component \"x\" binds $dynamicAnchor \"U\", which \"Page\" does not declare; it "
               "declares [\"T\"]")},
      {kPage + "    x: {$id: x.json, $ref: page.json, $defs: {u: {$dynamicAnchor: U, $ref: "
               "page.json}}}\n",
       at("x", "component \"x\" binds $dynamicAnchor \"U\", which \"Page\" does not declare; it "
               "declares [\"T\"]")},
      // `$ref` to something that is not an envelope.
      {kPage + "    x: {$id: x.json, $ref: 'openapi.json#/components/schemas/pet', $defs: {t: "
               "{$dynamicAnchor: T, $ref: page.json}}}\n",
       at("x", "component \"x\" binds $dynamicAnchors of "
               "\"openapi.json#/components/schemas/pet\", which is not a generic envelope")},
      {kPage + "    x: {$id: x.json, $ref: pet-page.json, $defs: {t: {$dynamicAnchor: T, $ref: "
               "page.json}}}\n",
       at("x", "component \"x\" binds $dynamicAnchors of \"pet-page.json\", which is not a "
               "generic envelope")},
      // Arguments follow the envelope's declaration order.
      {kPage + pair + "    x: {$id: x.json, $ref: pair.json, $defs: {k: {$dynamicAnchor: K, "
                      "$ref: pet-page.json}, t: {$dynamicAnchor: T, $ref: "
                      "'openapi.json#/components/schemas/pet'}}}\n",
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> pair=envelope[\"T\", \"K\"] "
       "x=Pair<T=@Pet,K=Page<T=@Pet>>"},
      {kPage + pair + "    x: {$id: x.json, $ref: pair.json, $defs: {t: {$dynamicAnchor: T, "
                      "$ref: pet-page.json}}}\n",
       at("x", "component \"x\" leaves $dynamicAnchor \"K\" of \"Pair\" unbound; every anchor "
               "the envelope declares must be bound")},
  };
  for (const auto& c : cases) EXPECT_EQ(settle(c.components), c.expected) << c.components;
}

// n instantiations c1..cn, c_i binding T to c_{i+1} and c_n to pet, written
// in chain order or reversed.
std::string chain(int n, bool reversed) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) {
    std::string target = i == n ? "'openapi.json#/components/schemas/pet'"
                                : "c" + std::to_string(i + 1) + ".json";
    lines.push_back("    c" + std::to_string(i) + ": {$id: c" + std::to_string(i) +
                    ".json, $ref: page.json, $defs: {t: {$dynamicAnchor: T, $ref: " + target +
                    "}}}\n");
  }
  if (reversed) std::reverse(lines.begin(), lines.end());
  std::string out = kPage;
  for (const auto& l : lines) out += l;
  return out;
}

TEST(Envelopes, NestingDepthLimit) {
  EXPECT_EQ(settle(chain(65, false)),
            at("c65", "component \"c65\" nests instantiations more than 64 deep, which is past "
                      "what quillmere will expand"));
  EXPECT_EQ(settle(chain(64, false)).find("invalid spec"), std::string::npos);
  // Written the other way round every top-level expansion finds the next
  // link already done.
  LowerContext context;
  std::string settled = settle(chain(65, true), &context);
  ASSERT_EQ(settled.find("invalid spec"), std::string::npos) << settled;
  const TypeRef* c1 = context.index.get(std::string(kDocumentRoot) + "/c1.json");
  ASSERT_NE(c1, nullptr);
  std::string text = ref_text(*c1);
  std::size_t depth = 0;
  for (std::size_t pos = 0; (pos = text.find("Page<", pos)) != std::string::npos; ++pos) ++depth;
  EXPECT_EQ(depth, 65u);
}

TEST(Envelopes, ExpansionSizeIsBounded) {
  // Each link binds both anchors to the previous one, so every level doubles
  // the size of the expansion; 60 levels would need 2^62 nodes.
  std::string doc = R"(
    pet: {type: string}
    pair: {$id: pair.json, $defs: {t: {$dynamicAnchor: T}, u: {$dynamicAnchor: U}}, type: object, properties: {t: {$dynamicRef: '#T'}, u: {$dynamicRef: '#U'}}}
    b0: {$id: b0.json, $ref: pair.json, $defs: {t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/pet'}, u: {$dynamicAnchor: U, $ref: 'openapi.json#/components/schemas/pet'}}}
)";
  for (int k = 1; k <= 60; ++k) {
    std::string prev = "b" + std::to_string(k - 1) + ".json";
    doc += "    b" + std::to_string(k) + ": {$id: b" + std::to_string(k) +
           ".json, $ref: pair.json, $defs: {t: {$dynamicAnchor: T, $ref: " + prev +
           "}, u: {$dynamicAnchor: U, $ref: " + prev + "}}}\n";
  }
  // Link k holds 2^(k+2) - 1 nodes and all links up to k together
  // 2^(k+3) - k - 5; the link that would pass one million is the first
  // with 2^(k+3) - k - 5 > 1000000, k = 17.
  auto start = testing::cpu_time();
  EXPECT_EQ(settle(doc), at("b17", "component \"b17\" expands into more than 1000000 type "
                                   "references, which is past what quillmere will expand"));
  EXPECT_LT(testing::cpu_time() - start, std::chrono::seconds(20));

  // Within the budget, the copies that references make are bounded too:
  // link 16 holds 262143 nodes, so the fourth reference to it would pass
  // one million copied nodes.
  std::string links = doc.substr(0, doc.find("    b17:"));
  std::string holder = "    holder:\n      type: object\n      properties:\n";
  for (int i = 0; i < 5; ++i) holder += "        p" + std::to_string(i) + ": {$ref: b16.json}\n";
  start = testing::cpu_time();
  auto lowered = lower_component_schemas(parse_yaml("components:\n  schemas:\n" + links + holder));
  ASSERT_FALSE(lowered.has_value());
  EXPECT_EQ(lowered.error().display(),
            "invalid spec at #/components/schemas/holder/properties/p3: $ref \"b16.json\" names an "
            "instantiation, and copying it here would take the type references copied from "
            "instantiations past 1000000, which is past what quillmere will expand");
  EXPECT_LT(testing::cpu_time() - start, std::chrono::seconds(20));

  // A few levels are expanded in full.
  std::string small = doc.substr(0, doc.find("    b3:"));
  EXPECT_EQ(settle(small),
            "pet=plain pair=envelope[\"T\", \"U\"] b0=Pair<T=@Pet,U=@Pet> "
            "b1=Pair<T=Pair<T=@Pet,U=@Pet>,U=Pair<T=@Pet,U=@Pet>> "
            "b2=Pair<T=Pair<T=Pair<T=@Pet,U=@Pet>,U=Pair<T=@Pet,U=@Pet>>,"
            "U=Pair<T=Pair<T=@Pet,U=@Pet>,U=Pair<T=@Pet,U=@Pet>>>");
}

TEST(Envelopes, NamesCopiedByExpansionAreBounded) {
  // The doubling chain again, over an envelope and a leaf whose names are
  // `length` + 1 bytes long: every copy of a nested expansion copies those
  // names too, so the names grow with the nodes, far below the node budget.
  const auto doc = [](std::size_t length) {
    const std::string env = "e" + std::string(length, 'x');
    const std::string leaf = "n" + std::string(length, 'x');
    std::string s = "    " + leaf + ": {type: string}\n    " + env +
                    ": {$id: e.json, $defs: {t: {$dynamicAnchor: T}, u: {$dynamicAnchor: U}}, "
                    "type: object, properties: {t: {$dynamicRef: '#T'}, u: {$dynamicRef: '#U'}}}\n";
    std::string prev = "'openapi.json#/components/schemas/" + leaf + "'";
    for (int k = 0; k <= 10; ++k) {
      const std::string b = "b" + std::to_string(k);
      s += "    " + b + ": {$id: " + b + ".json, $ref: e.json, $defs: {t: {$dynamicAnchor: T, $ref: " +
           prev + "}, u: {$dynamicAnchor: U, $ref: " + prev + "}}}\n";
      prev = b + ".json";
    }
    return parse_yaml("components:\n  schemas:\n" + s);
  };
  // Link k holds 2^(k+2) - 1 names of length + 1 bytes and 2^(k+2) - 2
  // one-byte parameter names; links 0 to 10 together 8177 and 8166.  With
  // names of 8206 bytes that is 67108628 bytes, just below 64 MiB.
  {
    DocumentValue below = doc(8205);
    LowerContext context = build_ref_index(below).value();
    auto settled = resolve_envelopes(below, context);
    ASSERT_TRUE(settled.has_value()) << settled.error().display().substr(0, 300);
    EXPECT_EQ(context.name_bytes, 67108628u);
    const TypeRef* b10 = context.index.get(std::string(kDocumentRoot) + "/b10.json");
    ASSERT_NE(b10, nullptr);
    ASSERT_TRUE(std::holds_alternative<TypeInstance>(b10->v));
    EXPECT_EQ(std::get<TypeInstance>(b10->v).target, "E" + std::string(8205, 'x'));
  }
  // One byte more in each name passes the budget in the last link; the
  // whole load stops there.
  const std::string message =
      at("b10", "expanding component \"b10\" would take the bytes of names the model holds past "
                "67108864, which is past what quillmere will expand");
  DocumentValue above = doc(8206);
  LowerContext context = build_ref_index(above).value();
  auto settled = resolve_envelopes(above, context);
  ASSERT_FALSE(settled.has_value());
  EXPECT_EQ(settled.error().display(), message);
  auto lowered = lower_component_schemas(above);
  ASSERT_FALSE(lowered.has_value());
  EXPECT_EQ(lowered.error().display(), message);
}

// Keys whose schema names collide ("page" and "Page") stay distinct: the
// later one gets the next free suffix, and the lookups of envelopes,
// instantiations and their arguments by name reach the key's own schema.
TEST(Envelopes, KeysSharingASchemaNameStayDistinct) {
  // Binds T of the envelope to the plain component "PetPage", whose name
  // the instantiation "petPage" took first.
  const std::string paged_plain = R"(
    pagedPlain:
      $id: paged-plain.json
      $ref: page.json
      $defs:
        t: {$dynamicAnchor: T, $ref: 'openapi.json#/components/schemas/PetPage'}
)";
  struct Case {
    std::string components;
    std::string settled;
    std::vector<std::string> envelope_names;
    std::vector<std::pair<std::string, std::string>> lookups;  // pointer or $id -> reference
  };
  const std::string pointer = std::string(kInternalBaseUri) + "#/components/schemas/";
  const std::string root = std::string(kDocumentRoot) + "/";
  const Case cases[] = {
      {kPage + "    Page: {type: string}\n",
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> Page=plain",
       {"Page"},
       {{pointer + "Page", "@Page2"}, {pointer + "page", "@Page"}}},
      {"    Page: {type: string}\n" + kPage,
       "Page=plain pet=plain page=envelope[\"T\"] petPage=Page2<T=@Pet>",
       {"Page2"},
       {{pointer + "Page", "@Page"}, {root + "page.json", "@Page2"}}},
      {"    Pet: {type: string}\n" + kPage,
       "Pet=plain pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet2>",
       {"Page"},
       {{pointer + "Pet", "@Pet"}, {pointer + "pet", "@Pet2"}}},
      {kPage + "    PetPage: {type: string}\n" + paged_plain,
       "pet=plain page=envelope[\"T\"] petPage=Page<T=@Pet> PetPage=plain "
       "pagedPlain=Page<T=@PetPage2>",
       {"Page"},
       {{pointer + "PetPage", "@PetPage2"}, {pointer + "petPage", "Page<T=@Pet>"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.components);
    LowerContext context;
    EXPECT_EQ(settle(c.components, &context), c.settled);
    EXPECT_EQ(context.envelope_names.names(), c.envelope_names);
    for (const auto& [uri, expected] : c.lookups) {
      const TypeRef* found = context.index.get(uri);
      EXPECT_EQ(found ? ref_text(*found) : "-", expected) << uri;
    }
  }
}

TEST(Envelopes, LoweringUsesTheInstantiations) {
  auto lowered = lower_component_schemas(parse_yaml("components:\n  schemas:\n" + kPage + R"(
    holder:
      type: object
      properties:
        byId: {$ref: pet-page.json}
        byPointer: {$ref: '#/components/schemas/petPage'}
)"));
  ASSERT_TRUE(lowered.has_value()) << lowered.error().display();
  std::string names;
  for (const auto& [id, s] : lowered->schemas) names += id + " ";
  EXPECT_EQ(names, "Pet Page Holder ");
  const Schema& page = *lowered->schemas.find("Page");
  EXPECT_EQ(page.type_params, std::vector<std::string>{"T"});
  EXPECT_EQ(kind_text(page.kind), "object{items:PageItems:array(PageItemsItem:$T)}");
  EXPECT_EQ(kind_text(lowered->schemas.find("Holder")->kind),
            "object{byId:Page<T=@Pet>,byPointer:Page<T=@Pet>}");
  ASSERT_EQ(lowered->instantiations.size(), 1u);
  EXPECT_EQ(lowered->instantiations.front().first, "petPage");
  EXPECT_EQ(ref_text(lowered->instantiations.front().second), "Page<T=@Pet>");

  // The envelope itself cannot be referenced.
  auto bad = lower_component_schemas(parse_yaml("components:\n  schemas:\n" + kPage + R"(
    holder: {type: array, items: {$ref: page.json}}
)"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().display(),
            at("holder", "component \"holder\" references generic envelope \"Page\" without "
                         "binding its $dynamicAnchors [\"T\"]"));

  // Schema lowering refuses it too, for positions the envelope analysis
  // does not read (operations, and positions under other keywords).
  const LowerContext& context = lowered->context;
  // Left as the operations need it: no type parameters, no enclosing `$id`.
  EXPECT_TRUE(context.type_params.empty());
  EXPECT_FALSE(context.enclosing.has_value());
  EXPECT_EQ(context.envelope_names.names(), std::vector<std::string>{"Page"});
  auto direct = lower_type_ref(parse_yaml("{$ref: page.json}"), {"Op"}, "#/paths//a/Get", context);
  ASSERT_FALSE(direct.has_value());
  EXPECT_EQ(direct.error().display(),
            "invalid spec at #/paths//a/Get: $ref \"page.json\" names generic envelope \"Page\" "
            "without binding its $dynamicAnchors; reference an instantiation of it instead");
  auto inst = lower_type_ref(parse_yaml("{$ref: '#/components/schemas/petPage'}"), {"Op"},
                             "#/paths//a/Get", context);
  ASSERT_TRUE(inst.has_value());
  EXPECT_EQ(ref_text(*inst), "Page<T=@Pet>");
}

}  // namespace
}  // namespace quillmere
