/*
 * Derives two facts from the operation model: the discriminator tags of a oneOf, and whether a
 * successful response may have no body.
 */
#include <unordered_set>

#include "quillmere/core/model.h"

namespace quillmere {

// First lists each mapping entry whose target is a named variant, in mapping order. Then it gives
// every named variant not yet covered an implicit tag equal to its own name, unless that tag is
// already taken. Variants Cat and Dog with mapping {"c": Cat, "x": Bird} give (c, Cat), (Dog,
// Dog).
std::vector<DiscriminatorTag> discriminator_tags(const kind::OneOf& one_of) {
  std::vector<DiscriminatorTag> out;
  if (!one_of.discriminator) return out;
  std::unordered_set<std::string_view> variants, tags, selected;
  for (const TypeRef& v : one_of.variants)
    if (const auto* named = std::get_if<NamedRef>(&v.v)) variants.insert(named->name);
  for (const auto& [tag, schema] : one_of.discriminator->mapping) {
    if (!variants.contains(schema)) continue;
    tags.insert(tag);
    selected.insert(schema);
    out.push_back({tag, schema});
  }
  for (const TypeRef& v : one_of.variants) {
    const auto* named = std::get_if<NamedRef>(&v.v);
    if (named == nullptr || selected.contains(named->name)) continue;
    selected.insert(named->name);
    if (tags.insert(named->name).second) out.push_back({named->name, named->name});
  }
  return out;
}

// True when the main success response has a schema but some other 2xx response declares none.
bool success_may_have_no_body(const Operation& operation) {
  if (!operation.responses.success.schema) return false;
  for (const Response& r : operation.responses.other_2xx)
    if (!r.schema) return true;
  return false;
}

}  // namespace quillmere
