/*
 * Collects the schema names a type refers to and appends them to `out` without clearing it; the
 * names come in stack order and may repeat. One walk serves both entry points. It uses two
 * explicit stacks so that deep nesting cannot overflow the call stack. ReferenceRules decides
 * whether optional properties and additional-properties schemas are followed.
 */
#include "quillmere/core/references.h"

#include "quillmere/core/overloaded.h"

namespace quillmere {

namespace {

// Each public entry point passes exactly one non-null root. The views appended to `out` point into
// the model's strings and stay valid only while the model is unchanged.
void walk(const TypeKind* root_kind, const TypeRef* root_ref, const ReferenceRules& rules,
          std::vector<std::string_view>& out) {
  std::vector<const TypeKind*> kinds;
  std::vector<const TypeRef*> refs;
  if (root_kind != nullptr) kinds.push_back(root_kind);
  if (root_ref != nullptr) refs.push_back(root_ref);
  while (!kinds.empty() || !refs.empty()) {
    // References are drained before kinds, so a kind is popped only after every pending reference
    // has been turned into names or kinds.
    if (!refs.empty()) {
      const TypeRef* r = refs.back();
      refs.pop_back();
      std::visit(Overloaded{
                     [&](const NamedRef& n) { out.push_back(n.name); },
                     [&](const InlineRef& i) { kinds.push_back(&i.schema->kind); },
                     [&](const TypeInstance& t) {
                       out.push_back(t.target);
                       for (const auto& [name, arg] : t.args) refs.push_back(&arg);
                     },
                 },
                 r->v);
      continue;
    }
    const TypeKind* k = kinds.back();
    kinds.pop_back();
    auto all = [&](const std::vector<TypeRef>& list) {
      for (const auto& v : list) refs.push_back(&v);
    };
    std::visit(Overloaded{
                   [&](const kind::Array& a) { refs.push_back(&a.items); },
                   [&](const kind::Object& o) {
                     for (const auto& [name, p] : o.properties) {
                       // An optional property is followed only when the rules ask for it.
                       // Otherwise a direct NamedRef still yields its one name, while an inline or
                       // instance schema is skipped entirely.
                       if (p.required || rules.optional_properties) {
                         refs.push_back(&p.schema);
                       } else if (const auto* named = std::get_if<NamedRef>(&p.schema.v)) {
                         out.push_back(named->name);
                       }
                     }
                     // Additional-properties schemas are followed only under their own rule.
                     if (rules.additional_properties)
                       if (const auto* s = std::get_if<AdditionalProperties::Schema>(&o.additional.v))
                         refs.push_back(&s->schema);
                   },
                   [&](const kind::Enum& e) { kinds.push_back(e.base.get()); },
                   [&](const kind::OneOf& o) { all(o.variants); },
                   [&](const kind::AnyOf& o) { all(o.variants); },
                   [&](const kind::AllOf& o) { all(o.parts); },
                   [&](const kind::Alias& a) { refs.push_back(&a.target); },
                   [&](const kind::Nullable& n) { kinds.push_back(n.inner.get()); },
                   [&](const kind::Tuple& t) { all(t.items); },
                   [](const auto&) {},
               },
               k->v);
  }
}

}  // namespace

void collect_references(const TypeKind& kind, const ReferenceRules& rules,
                        std::vector<std::string_view>& out) {
  walk(&kind, nullptr, rules, out);
}

void collect_references(const TypeRef& ref, const ReferenceRules& rules,
                        std::vector<std::string_view>& out) {
  walk(nullptr, &ref, rules, out);
}

}  // namespace quillmere
