// Recursive schemas: the schemas on a cycle of the reference graph, found in
// one pass linear in the graph, where a search per schema would be quadratic
// on models with thousands of schemas.
#include "quillmere/core/recursive.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "quillmere/core/strong_components.h"

namespace quillmere {

namespace {

void collect_kind_refs(const TypeKind& kind, std::vector<std::string_view>& out);

void collect_type_ref_names(const TypeRef& ref, std::vector<std::string_view>& out) {
  std::visit(Overloaded{
                 [&](const NamedRef& named) { out.push_back(named.name); },
                 [&](const InlineRef& inl) { collect_kind_refs(inl.schema->kind, out); },
                 [&](const TypeInstance& instance) {
                   out.push_back(instance.target);
                   for (const auto& [param, arg] : instance.args) collect_type_ref_names(arg, out);
                 },
             },
             ref.v);
}

void collect_kind_refs(const TypeKind& kind, std::vector<std::string_view>& out) {
  auto all = [&](const std::vector<TypeRef>& refs) {
    for (const auto& r : refs) collect_type_ref_names(r, out);
  };
  std::visit(Overloaded{
                 [&](const kind::Array& k) { collect_type_ref_names(k.items, out); },
                 [&](const kind::Object& k) {
                   // The additional-properties schema does not count.
                   for (const auto& [name, property] : k.properties)
                     collect_type_ref_names(property.schema, out);
                 },
                 [&](const kind::OneOf& k) { all(k.variants); },  // mapping not consulted
                 [&](const kind::AnyOf& k) { all(k.variants); },
                 [&](const kind::AllOf& k) { all(k.parts); },
                 [&](const kind::Alias& k) { collect_type_ref_names(k.target, out); },
                 [&](const kind::Nullable& k) { collect_kind_refs(*k.inner, out); },
                 [&](const kind::Tuple& k) { all(k.items); },
                 [&](const kind::Bool&) {},
                 [&](const kind::Integer&) {},
                 [&](const kind::Number&) {},
                 [&](const kind::String&) {},
                 [&](const kind::Enum&) {},
                 [&](const kind::Any&) {},
                 [&](const kind::Never&) {},
                 [&](const kind::Null&) {},
                 [&](const kind::TypeParam&) {},
             },
             kind.v);
}

}  // namespace

std::set<std::string> recursive_schemas(const ApiModel& model) {
  const std::size_t n = model.schemas.size();

  // Reference graph over schema positions, names outside `schemas` dropped.
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n; ++i) {
    names.clear();
    collect_kind_refs(model.schemas.entry(i).second.kind, names);
    auto& out = edges[i];
    for (std::string_view name : names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j != OrderedMap<Schema>::npos) out.push_back(j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }

  const std::vector<bool> cyclic = cyclic_nodes(edges);
  std::set<std::string> result;
  for (std::size_t i = 0; i < n; ++i)
    if (cyclic[i]) result.emplace(model.schemas.entry(i).first);
  return result;
}

}  // namespace quillmere
