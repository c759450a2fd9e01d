// URI resolution against the internal base URI, the reference index built
// from the components, and the diagnostics for references that name nothing.
#include <gtest/gtest.h>

#include "ir/normalize/refs.h"
#include "support/type_text.h"

namespace quillmere {
namespace {

using testing::parse_yaml;
using testing::ref_text;

// Copies the library constants into std::string so the cases can build expected URIs with +.
const std::string kBase(kInternalBaseUri);
const std::string kRoot(kDocumentRoot);

// The internal base is the root followed by "/openapi.json", and the root's ".invalid" ending is a
// reserved name that never resolves, so it cannot be confused with a real host.
TEST(Refs, BaseUriParts) {
  EXPECT_EQ(kRoot + "/" + std::string(kDocumentFileName), kBase);
  EXPECT_EQ(kDocumentFileName, "openapi.json");
  EXPECT_TRUE(kRoot.starts_with("https://"));
  EXPECT_TRUE(kRoot.ends_with(".invalid"));
}

TEST(Refs, ResolvesAgainstTheInternalBase) {
  struct Case {
    std::string base, reference, expected;
  };
  const Case cases[] = {
      {kBase, "#/components/schemas/Pet", kBase + "#/components/schemas/Pet"},
      {kBase, "#", kBase + "#"},
      {kBase, "pet.json", kRoot + "/pet.json"},
      {kBase, "schemas/pet.json#/x", kRoot + "/schemas/pet.json#/x"},
      {kBase, "/a/b", kRoot + "/a/b"},
      {kBase, "a//b/./c/../d", kRoot + "/a/b/d"},
      {kBase, "a/b/../../../c", kRoot + "/c"},
      {kBase, "a/", kRoot + "/a"},
      {kBase, "", kRoot},
      {kBase, ".", kRoot},
      {kBase, "..", kRoot},
      {kBase, "./", kRoot},
      {kBase, "/", kRoot},
      {kBase, "?x", kRoot + "/?x"},
      {kBase, "//other/x", kRoot + "/other/x"},
      {kBase, "urn:x", kRoot + "/urn:x"},
      {kBase, "x#", kRoot + "/x#"},
      {kBase, "https://example.com/a/../b.json#/c", "https://example.com/a/../b.json#/c"},
      {kBase, "x://./..", "x://./.."},
      // A base ending in "/" loses its empty last segment; the base's own
      // fragment is always dropped.
      {kRoot + "/dir/", "x", kRoot + "/dir/x"},
      {kRoot + "/openapi.json#/f", "x", kRoot + "/x"},
      {kRoot + "/openapi.json#/f", "#/g", kRoot + "/openapi.json#/g"},
      // Dot segments are removed from the reference only, never from the base.
      {kRoot + "/a/./b/c.json", "d", kRoot + "/a/./b/d"},
      {kRoot + "/a/b/c.json", "../../../../d", kRoot + "/d"},
      {kRoot + "/schemas/pet.json", "../openapi.json#/components/schemas/Pet",
       kBase + "#/components/schemas/Pet"},
      // A base with fewer than three segments keeps what it has.
      {"x", "/a", "x/a"},
      {"", "a", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_uri_reference(c.base, c.reference), c.expected)
        << "base " << c.base << " reference " << c.reference;
  }
}

TEST(Refs, ComponentId) {
  // key is the component name, id is its $id as written, and resolved is that $id resolved against
  // the internal base.
  ComponentId id = resolve_component_id("pet", "schemas/pet.json");
  EXPECT_EQ(id.key, "pet");
  EXPECT_EQ(id.id, "schemas/pet.json");
  EXPECT_EQ(id.resolved, kRoot + "/schemas/pet.json");
}

// A missing URI becomes "-" so that hits and misses compare as plain strings.
std::string lookup(const LowerContext& context, const std::string& uri) {
  const TypeRef* found = ref_index_get(context.index, uri);
  return found ? ref_text(*found) : "-";
}

TEST(Refs, IndexHoldsPointersAndIds) {
  DocumentValue doc = parse_yaml(R"(
components:
  schemas:
    pet: {type: object}
    a/b~c: {type: string}
    withId: {$id: pet.json, type: string}
    badId: {$id: 5}
    mapId: {$id: {x: 1}}
    7: {type: string}
    tagged: !t {$id: tagged.json}
    absolute: {$id: 'https://other.example/s.json'}
)");
  auto context = build_ref_index(doc);
  ASSERT_TRUE(context.has_value()) << context.error().display();
  // A freshly built context has no type parameters, no envelope names and no enclosing component.
  EXPECT_TRUE(context->type_params.empty());
  EXPECT_TRUE(context->envelope_names.empty());
  EXPECT_FALSE(context->enclosing.has_value());

  const std::string p = kBase + "#/components/schemas/";
  // Pointer entries use the component key exactly as written and are case-sensitive, while the
  // indexed TypeRef shows a capitalised name; "pet" is found and "Pet" is not.
  EXPECT_EQ(lookup(*context, p + "pet"), "@Pet");
  EXPECT_EQ(lookup(*context, p + "Pet"), "-");
  // The slash and tilde in the key appear as they are in the pointer URI, not escaped.
  EXPECT_EQ(lookup(*context, p + "a/b~c"), "@A/b~c");
  EXPECT_EQ(lookup(*context, p + "withId"), "@WithId");
  // A component with a string $id is indexed twice: under its pointer and under the $id resolved
  // against the root.
  EXPECT_EQ(lookup(*context, kRoot + "/pet.json"), "@WithId");
  // A non-string $id is ignored and leaves only the pointer entry; mapId is treated the same way.
  EXPECT_EQ(lookup(*context, p + "badId"), "@BadId");
  // The integer key 7 gets no entry at all.
  EXPECT_EQ(lookup(*context, p + "7"), "-");
  // The YAML tag on tagged does not stop its $id from being read.
  EXPECT_EQ(lookup(*context, kRoot + "/tagged.json"), "@Tagged");
  EXPECT_EQ(lookup(*context, "https://other.example/s.json"), "@Absolute");
  // pointer entries for the 7 string keys, plus three `$id`s
  EXPECT_EQ(context->index.size(), 10u);
}

TEST(Refs, LaterIdReplacesAPointerEntry) {
  DocumentValue doc = parse_yaml(R"(
components:
  schemas:
    a: {type: string}
    b: {$id: 'openapi.json#/components/schemas/a'}
)");
  auto context = build_ref_index(doc);
  ASSERT_TRUE(context.has_value());
  // b's $id resolves to a's pointer URI; because b comes later, it replaces that entry instead of
  // being refused as a duplicate.
  EXPECT_EQ(lookup(*context, kBase + "#/components/schemas/a"), "@B");
}

TEST(Refs, EmptyIndexWithoutComponentSchemas) {
  // Every document here lacks a components.schemas mapping, and each one yields an empty index
  // rather than an error.
  for (const char* text : {"{}", "components: {}", "components: {schemas: []}", "components: 5",
                           "[]"}) {
    auto context = build_ref_index(parse_yaml(text));
    ASSERT_TRUE(context.has_value()) << text;
    EXPECT_EQ(context->index.size(), 0u) << text;
  }
}

TEST(Refs, DuplicateIdIsRefused) {
  DocumentValue doc = parse_yaml(R"(
components:
  schemas:
    first: {$id: a.json}
    middle: {type: string}
    second: {$id: ./a.json}
    third: {$id: a.json}
)");
  auto context = build_ref_index(doc);
  ASSERT_FALSE(context.has_value());
  // "./a.json" and "a.json" resolve to the same URI, so second is refused with its own location
  // and the name of the first component to declare it; third is never reported, because building
  // stops at the first clash.
  EXPECT_EQ(context.error().display(),
            "invalid spec at #/components/schemas/second: $id \"" + kRoot +
                "/a.json\" is already declared by component \"first\"");
}

TEST(Refs, NotFoundMessages) {
  struct Case {
    std::string reference;
    std::optional<ComponentId> enclosing;
    std::string expected;
  };
  // No enclosing component gives the short message. A fragment-only reference inside a component
  // with a relative $id gets a rewrite that adds one "../" per directory of the $id. An absolute
  // $id, or a reference that is not fragment-only, gets the message saying it was read relative to
  // the $id.
  const Case cases[] = {
      {"#/components/schemas/Pet", std::nullopt,
       "$ref \"#/components/schemas/Pet\" names no schema in this document"},
      {"other.json#/X", std::nullopt, "$ref \"other.json#/X\" names no schema in this document"},
      // A fragment-only reference inside a component with a relative $id.
      {"#/components/schemas/Other", resolve_component_id("pet", "pet.json"),
       "$ref \"#/components/schemas/Other\" names no schema: component \"pet\" declares $id "
       "\"pet.json\", which is the base every $ref inside it resolves against, so "
       "\"#/components/schemas/Other\" points inside \"pet\" itself rather than at the document; "
       "write it as \"openapi.json#/components/schemas/Other\" to reach the document "
       "(\"openapi.json\" is quillmere's own name for the document, not this file's name; write "
       "it exactly as shown)"},
      {"#/components/schemas/Pet", resolve_component_id("p", "schemas/pet.json"),
       "$ref \"#/components/schemas/Pet\" names no schema: component \"p\" declares $id "
       "\"schemas/pet.json\", which is the base every $ref inside it resolves against, so "
       "\"#/components/schemas/Pet\" points inside \"p\" itself rather than at the document; "
       "write it as \"../openapi.json#/components/schemas/Pet\" to reach the document "
       "(\"openapi.json\" is quillmere's own name for the document, not this file's name; write "
       "it exactly as shown)"},
      // An absolute $id on another host.
      {"#/x", resolve_component_id("ext", "https://other.example/a/s.json"),
       "$ref \"#/x\" names no schema: component \"ext\" declares $id "
       "\"https://other.example/a/s.json\", which is the base every $ref inside it resolves "
       "against, so \"#/x\" is read relative to that $id rather than to the document"},
      // Not fragment-only: the third message too.
      {"x.json", resolve_component_id("pet", "pet.json"),
       "$ref \"x.json\" names no schema: component \"pet\" declares $id \"pet.json\", which is "
       "the base every $ref inside it resolves against, so \"x.json\" is read relative to that "
       "$id rather than to the document"},
      // Quoting uses the debug form.
      {"#/a\"b", std::nullopt, "$ref \"#/a\\\"b\" names no schema in this document"},
  };
  for (const auto& c : cases) EXPECT_EQ(ref_not_found_error(c.reference, c.enclosing), c.expected);
}

TEST(Refs, SuggestedRewriteReachesTheDocument) {
  // The rewrite the message offers resolves, against the `$id`, to the
  // component pointer in the document.
  for (const char* id : {"pet.json", "schemas/pet.json", "a/b/c/pet.json", "/x/y.json"}) {
    ComponentId component = resolve_component_id("pet", id);
    std::string message = ref_not_found_error("#/components/schemas/Pet", component);
    // 13 is the length of `write it as "`, so start lands just past the opening quote, and the
    // rewrite runs up to the next quote.
    auto start = message.find("write it as \"") + 13;
    std::string rewrite = message.substr(start, message.find('"', start) - start);
    EXPECT_EQ(resolve_uri_reference(component.resolved, rewrite),
              kBase + "#/components/schemas/Pet")
        << id;
  }
}

TEST(Refs, ResolveRefToComponent) {
  DocumentValue doc = parse_yaml(R"(
components:
  schemas:
    pet: {type: object}
    petPage: {$id: pet-page.json}
)");
  auto context = build_ref_index(doc);
  ASSERT_TRUE(context.has_value());
  auto inner = resolve_component_id("petPage", "pet-page.json");

  // The first argument is the location named in any error, the second is the enclosing component
  // whose resolved $id becomes the base, and the third is the reference; here it resolves against
  // root/pet-page.json and reaches the pet pointer.
  auto found = resolve_ref_to_component("#/components/schemas/petPage", inner,
                                        "openapi.json#/components/schemas/pet", context->index);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(ref_text(*found), "@Pet");

  // With no enclosing component, "pet-page.json" resolves against the internal base to
  // root/pet-page.json, which is petPage's $id entry.
  auto outside = resolve_ref_to_component("#/p", std::nullopt, "pet-page.json", context->index);
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(ref_text(*outside), "@PetPage");

  // Inside petPage, this fragment-only reference resolves against petPage's own URI and misses;
  // the error prefixes the location to the same text that ref_not_found_error gives.
  auto missing = resolve_ref_to_component("#/components/schemas/petPage", inner,
                                          "#/components/schemas/pet", context->index);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(),
            "invalid spec at #/components/schemas/petPage: " +
                ref_not_found_error("#/components/schemas/pet", inner));
}

}  // namespace
}  // namespace quillmere
