/*
 * Finds the generic envelopes and their instantiations among a document's component schemas,
 * checks where the dynamic keywords may stand, and records the expanded instantiations in the
 * lowering context. resolve_envelopes runs fixed steps: each component gets a ComponentRole from
 * its $id, $defs and $dynamicRef positions; the roles are checked and settled as envelope or
 * plain; instantiation candidates are expanded and entered into the reference index; then a
 * reference graph over schema names rejects recursive envelopes and references that reach an
 * envelope without binding it. The schema walk, the key count and the TypeRef name collection all
 * use explicit stacks.
 */
#include "ir/dynamic/envelopes.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "ir/dynamic/instantiate.h"
#include "ir/normalize/refs.h"
#include "ir/normalize/schema.h"
#include "quillmere/core/case.h"
#include "quillmere/core/strong_components.h"

namespace quillmere {

namespace {

// Every role error points at the component's own pointer, not at the nested position that caused
// it.
CoreError role_error(const ComponentRole& role, std::string message) {
  return CoreError::invalid_spec(role.pointer, std::move(message));
}

// Visits the sub-schema positions that schema lowering reads, in the order
// it reads them, without recursion: documents nest up to the reader's depth
// limit.  The value handed in is walked but not visited.
template <class Visitor>
void walk_schema_positions(const DocumentValue& root, Visitor&& visit) {
  // One pending position; visit says whether the visitor sees it when popped, and is false for the
  // root and for the re-pushed copy of a type union.
  struct Item {
    const DocumentValue* value;
    // The string that replaces `type` in the copy a `type` union is walked as.
    const DocumentValue* type_override;
    bool visit;
  };
  std::vector<Item> stack{{&root, nullptr, false}};
  // Reused across iterations to gather one mapping's children before they are pushed.
  std::vector<const DocumentValue*> children;
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    if (item.visit) visit(*item.value);

    const DocumentValue& value = *item.value;
    if (!value.as_mapping()) continue;
    // A $ref position is a leaf: none of its siblings or anything below it is walked, though the
    // position itself may already have been visited.
    if (value.get("$ref") != nullptr) continue;

    children.clear();
    const DocumentValue* members = nullptr;
    // Only the first of these keywords holding a sequence is used, in this order; with both anyOf
    // and allOf as sequences only the anyOf members are walked, and type, properties and items are
    // not.
    for (std::string_view keyword : {"oneOf", "anyOf", "allOf"}) {
      const DocumentValue* m = value.get(keyword);
      if (m && m->as_sequence()) {
        members = m;
        break;
      }
    }
    if (members != nullptr) {
      for (const auto& member : *members->as_sequence()) children.push_back(&member);
    } else {
      // On the second pass of a type union the override stands in for the sequence, so the mapping
      // is read as if type were that one string.
      const DocumentValue* type = item.type_override ? item.type_override : value.get("type");
      if (type != nullptr && type->as_sequence()) {
        // Counts the non-null string names: type ["string", "null"] gives count 1 and walks the
        // mapping once more as type "string", while ["string", "integer"] or an all-null list
        // walks nothing below it.
        const DocumentValue* only = nullptr;
        std::size_t count = 0;
        for (const auto& name : *type->as_sequence()) {
          const std::string* s = name.as_string();
          if (s == nullptr || *s == "null") continue;
          ++count;
          only = &name;
        }
        // Pushed unvisited, since the mapping was already handed to the visitor when it was popped
        // as a child.
        if (count == 1) stack.push_back({&value, only, false});
        continue;
      }
      // A non-finite `const` is read as absent, here as in the lowering.
      if (const DocumentValue* c = value.get("const"); c && !is_non_finite_number(*c)) continue;
      // Like a finite const, an enum sequence makes the position a literal, so nothing under
      // properties or items is walked.
      if (const DocumentValue* e = value.get("enum"); e && e->as_sequence()) continue;
      const std::string* name = type ? type->as_string() : nullptr;
      // Without a string type nothing below is walked; types other than object and array end here
      // too.
      if (name == nullptr) continue;
      if (*name == "object") {
        if (const DocumentValue* props = value.get("properties"); props && props->as_mapping())
          for (const auto& entry : *props->as_mapping()) children.push_back(&entry.second);
        // A boolean additionalProperties is a flag, not a schema; any other value is walked as
        // one.
        if (const DocumentValue* extra = value.get("additionalProperties");
            extra && !extra->as_bool())
          children.push_back(extra);
      } else if (*name == "array") {
        // A prefixItems sequence takes the place of items entirely: a schema with both walks only
        // the prefix members.
        if (const DocumentValue* prefix = value.get("prefixItems"); prefix && prefix->as_sequence()) {
          for (const auto& member : *prefix->as_sequence()) children.push_back(&member);
        } else if (const DocumentValue* items = value.get("items")) {
          children.push_back(items);
        }
      }
    }
    // Reversed onto the stack, so they come off in document order, each
    // walked completely before the next.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back({*it, nullptr, true});
  }
}

// The `$ref` strings of the value itself and of every position below it.
std::vector<std::string_view> collect_ref_strings(const DocumentValue& value) {
  // The views point into the document's strings, so they stay valid only as long as the document
  // does.
  std::vector<std::string_view> out;
  auto push_ref_string = [&out](const DocumentValue& position) {
    if (!position.as_mapping()) return;
    if (const DocumentValue* ref = position.get("$ref"); ref && ref->as_string())
      out.push_back(*ref->as_string());
  };
  // The value itself is checked first because the walk does not visit its root; a top-level $ref
  // also stops the walk, leaving just this one string.
  push_ref_string(value);
  walk_schema_positions(value, push_ref_string);
  return out;
}

enum class DefKind { DeclaredAnchor, Binding, Other };

// An entry holding only a string $dynamicAnchor declares it, one holding that and a string $ref
// binds it: {$dynamicAnchor: T, $ref: "#/x"} is a Binding, and adding a description makes it
// Other.
DefKind classify_def(const DocumentValue& entry) {
  const auto* m = entry.as_mapping();
  if (m == nullptr) return DefKind::Other;
  const DocumentValue* anchor = entry.get("$dynamicAnchor");
  if (anchor == nullptr || !anchor->as_string()) return DefKind::Other;
  if (m->size() == 1) return DefKind::DeclaredAnchor;
  const DocumentValue* ref = entry.get("$ref");
  if (m->size() == 2 && ref != nullptr && ref->as_string()) return DefKind::Binding;
  return DefKind::Other;
}

ComponentRole make_role(std::string_view key, const DocumentValue& value) {
  ComponentRole role;
  role.pointer = component_pointer(key);
  role.key = key;
  role.value = &value;
  if (value.as_mapping()) {
    // A non-string $id leaves component_id empty, so the component's references resolve against
    // the internal base.
    if (const DocumentValue* id = value.get("$id"); id && id->as_string())
      role.component_id = resolve_component_id(key, *id->as_string());
    if (const DocumentValue* defs = value.get("$defs"); defs && defs->as_mapping()) {
      // A set beside the list: `$defs` may declare any number of anchors.
      std::unordered_set<std::string_view> declared;
      for (const auto& [def_key, entry] : *defs->as_mapping()) {
        switch (classify_def(entry)) {
          case DefKind::DeclaredAnchor: {
            const std::string& name = *entry.get("$dynamicAnchor")->as_string();
            // Declared anchors keep first-seen order without repeats; two entries declaring T give
            // one list entry but two $dynamicAnchor keys, which check_dynamic_keywords then
            // rejects as stray.
            if (declared.insert(name).second) role.declared_anchors.push_back(name);
            break;
          }
          case DefKind::Binding:
            // A later binding of the same anchor replaces the earlier one, so two bindings of T
            // also leave one counted anchor against two keys.
            role.bindings.insert_or_assign(*entry.get("$dynamicAnchor")->as_string(),
                                           *entry.get("$ref")->as_string());
            break;
          case DefKind::Other:
            // Counted only so that an instantiation candidate can require there be none.
            ++role.other_defs;
            break;
        }
      }
    }
  }
  auto push_dynamic_ref_name = [&role](const DocumentValue& position) {
    if (auto name = dynamic_ref_name(position)) role.dynamic_refs.emplace_back(*name);
  };
  // Collected in walk order with repeats kept, so the count can be compared with the raw key count
  // in check_dynamic_keywords.
  push_dynamic_ref_name(value);
  walk_schema_positions(value, push_dynamic_ref_name);

  // An instantiation candidate holds exactly `$id`, `$ref` and `$defs`, and
  // its `$defs` only bindings.
  if (const auto* m = value.as_mapping(); m && m->size() == 3) {
    // Three entries with all three of these keys present leaves no room for any other key.
    const DocumentValue* id = value.get("$id");
    const DocumentValue* ref = value.get("$ref");
    const DocumentValue* defs = value.get("$defs");
    if (id && id->as_string() && ref && ref->as_string() && defs && defs->as_mapping() &&
        !role.bindings.empty() && role.declared_anchors.empty() && role.other_defs == 0)
      role.instantiation_ref = *ref->as_string();
  }
  return role;
}

Status reject_stray_dynamic_keyword(const ComponentRole& role, std::string_view keyword,
                                    std::size_t allowed) {
  // Every occurrence anywhere under the component counts, in schema positions or not; the
  // recognised ones number `allowed`, so any surplus is stray. A $dynamicRef under an example
  // value adds one to the count but none to dynamic_refs.
  if (count_key_occurrences(*role.value, keyword) <= allowed) return Ok{};
  return unexpected(role_error(
      role, fmt::format("component {0} uses {1} in a position quillmere does not recognise; a {1} "
                        "is only understood in a generic envelope or in an instantiation of one",
                        debug_string(role.key), keyword)));
}

// A generic envelope or an instantiation needs its schema name for itself:
// the instantiations are looked up by that name, and a plain component of
// the same name would silently take its place.
Status reject_shared_generic_names(const std::vector<ComponentRole>& roles,
                                   const std::vector<std::string>& names) {
  auto describe = [](const ComponentRole& role) -> std::string_view {
    if (role.is_envelope()) return "generic envelope";
    if (role.instantiation_ref) return "instantiation";
    return "component";
  };
  // Each name's first role in document order; every later role is compared only with that first
  // one.
  std::unordered_map<std::string_view, std::size_t> first;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    auto [it, inserted] = first.try_emplace(names[i], i);
    if (inserted) continue;
    const ComponentRole& earlier = roles[it->second];
    const ComponentRole& later = roles[i];
    // Two plain components may share a name; any pair involving an envelope or an instantiation is
    // reported at the later role.
    if (describe(earlier) == "component" && describe(later) == "component") continue;
    return unexpected(role_error(
        later, fmt::format("{} {} and {} {} both take the schema name {}; a generic envelope or an "
                           "instantiation must not share its schema name with another component, "
                           "so rename one of them",
                           describe(earlier), debug_string(earlier.key), describe(later),
                           debug_string(later.key), debug_string(names[i]))));
  }
  return Ok{};
}

}  // namespace

std::optional<std::string_view> dynamic_ref_name(const DocumentValue& value) {
  if (!value.as_mapping()) return std::nullopt;
  const DocumentValue* ref = value.get("$dynamicRef");
  const std::string* text = ref ? ref->as_string() : nullptr;
  // Only a fragment naming an anchor counts: "#T" gives T, while "#", "#/defs/T", "other#T" or a
  // non-string give nothing.
  if (text == nullptr || text->size() < 2 || text->front() != '#') return std::nullopt;
  std::string_view name = std::string_view(*text).substr(1);
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  return name;
}

Result<std::optional<TypeKind>> lower_dynamic_ref(const DocumentValue& value,
                                                  const std::vector<std::string>& type_params,
                                                  const std::string& location) {
  auto name = dynamic_ref_name(value);
  // Not a dynamic reference at all: the empty optional tells the caller to lower the value another
  // way, unlike the error below for an unknown name.
  if (!name) return std::optional<TypeKind>();
  // Resolved only against the enclosing component's type parameters, by exact match.
  if (std::find(type_params.begin(), type_params.end(), *name) != type_params.end())
    return std::optional<TypeKind>(TypeKind{kind::TypeParam{std::string(*name)}});
  return unexpected(CoreError::invalid_spec(
      location, fmt::format("$dynamicRef {} names no $dynamicAnchor declared by the enclosing "
                            "component, whose type parameters are {}",
                            debug_string(fmt::format("#{}", *name)),
                            debug_string_list(type_params))));
}

std::size_t count_key_occurrences(const DocumentValue& value, std::string_view key) {
  std::size_t count = 0;
  std::vector<const DocumentValue*> stack{&value};
  // A count does not depend on order, so a plain stack suffices; keys are matched only when they
  // are plain strings.
  while (!stack.empty()) {
    const DocumentValue* node = stack.back();
    stack.pop_back();
    // Tags are not looked through: a tagged value counts nothing.
    if (const auto* m = std::get_if<DocumentValue::Mapping>(&node->v)) {
      for (const auto& [k, v] : *m) {
        if (const std::string* s = k.plain_string(); s && *s == key) ++count;
        stack.push_back(&v);
      }
    } else if (const auto* seq = std::get_if<DocumentValue::Sequence>(&node->v)) {
      for (const auto& element : *seq) stack.push_back(&element);
    }
  }
  return count;
}

void type_ref_names(const TypeRef& ref, std::vector<std::string>& names) {
  // Names are appended to what the vector already holds; any TypeRef that is neither a NamedRef
  // nor a TypeInstance adds nothing.
  std::vector<const TypeRef*> stack{&ref};
  while (!stack.empty()) {
    const TypeRef* r = stack.back();
    stack.pop_back();
    if (const auto* named = std::get_if<NamedRef>(&r->v)) {
      names.push_back(named->name);
    } else if (const auto* instance = std::get_if<TypeInstance>(&r->v)) {
      names.push_back(instance->target);
      // Arguments are pushed last to first so they pop in stored order, giving a pre-order: Pair
      // with arguments A and List<B> yields Pair, A, List, B.
      for (auto it = instance->args.end(); it != instance->args.begin();) {
        --it;
        stack.push_back(&it->second);
      }
    }
  }
}

std::vector<ComponentRole> component_roles(const DocumentValue& document) {
  std::vector<ComponentRole> roles;
  const DocumentValue::Mapping* schemas = component_schemas_of(document);
  // Without a component schemas mapping there are no roles, which resolve_envelopes takes as
  // nothing to settle.
  if (schemas == nullptr) return roles;
  roles.reserve(schemas->size());
  for (const auto& [key, value] : *schemas) {
    // Only string keys make roles, so a role's index can differ from its key's position in the
    // mapping.
    if (const std::string* k = key.as_string()) roles.push_back(make_role(*k, value));
  }
  return roles;
}

namespace {

// Lookups over the roles, by position in `roles`.
struct RoleLookup {
  std::vector<std::string> names;  // the schema name of each key
  // First role in document order by key, and by schema name.
  std::unordered_map<std::string_view, std::size_t> by_key;
  std::unordered_map<std::string, std::size_t> by_name;
  // First instantiation candidate in document order by schema name.
  std::unordered_map<std::string, std::size_t> candidate_by_name;
};

RoleLookup look_up_roles(const std::vector<ComponentRole>& roles, const ComponentNames& names) {
  RoleLookup lookup;
  lookup.names.reserve(roles.size());
  for (std::size_t i = 0; i < roles.size(); ++i) {
    // Dereferenced unchecked: every string component key must already have a schema name in
    // ComponentNames.
    lookup.names.push_back(*names.name_of(roles[i].key));
    // try_emplace keeps the first role for each key, name and candidate name.
    lookup.by_key.try_emplace(roles[i].key, i);
    lookup.by_name.try_emplace(lookup.names[i], i);
    if (roles[i].instantiation_ref) lookup.candidate_by_name.try_emplace(lookup.names[i], i);
  }
  return lookup;
}

// The base URI a component's references resolve against.
std::string_view reference_base(const ComponentRole& role) {
  return role.component_id ? std::string_view(role.component_id->resolved) : kInternalBaseUri;
}

// `$dynamicRef` only in the schema positions of a component with `$id` that
// declares anchors, `$dynamicAnchor` only in an envelope's declarations and
// an instantiation's bindings, and every `$dynamicRef` of an envelope naming
// an anchor it declares.
Status check_dynamic_keywords(const ComponentRole& role) {
  // $dynamicRef is allowed only in a component with a $id that declares anchors, and there only at
  // the schema positions the walk found.
  const bool may_use_dynamic_ref = role.component_id && !role.declared_anchors.empty();
  QM_TRY_VOID(reject_stray_dynamic_keyword(role, "$dynamicRef",
                                           may_use_dynamic_ref ? role.dynamic_refs.size() : 0));
  // Declarations and bindings count as allowed $dynamicAnchor keys only for an envelope or an
  // instantiation candidate; elsewhere even one is stray.
  const bool may_use_anchor = role.is_envelope() || role.instantiation_ref.has_value();
  QM_TRY_VOID(reject_stray_dynamic_keyword(
      role, "$dynamicAnchor",
      may_use_anchor ? role.declared_anchors.size() + role.bindings.size() : 0));
  if (!role.is_envelope()) return Ok{};
  const std::unordered_set<std::string_view> declared(role.declared_anchors.begin(),
                                                      role.declared_anchors.end());
  // An envelope declaring T whose items use "#U" is rejected, and the message lists T.
  for (const std::string& used : role.dynamic_refs) {
    if (!declared.contains(used)) {
      return unexpected(role_error(
          role, fmt::format("component {} uses $dynamicRef {}, but its $defs declares no such "
                            "$dynamicAnchor; it declares {}",
                            debug_string(role.key), debug_string(fmt::format("#{}", used)),
                            debug_string_list(role.declared_anchors))));
    }
  }
  return Ok{};
}

// Every component checked and settled as an envelope or, for now, plain;
// instantiations are settled once expanded.
Result<SettledComponents> classify_components(const std::vector<ComponentRole>& roles) {
  SettledComponents settled;
  for (const ComponentRole& role : roles) {
    // The first failing component ends the whole resolution.
    QM_TRY_VOID(check_dynamic_keywords(role));
    if (role.is_envelope()) {
      // Keyed by component key, so a later role with the same key would replace the earlier entry.
      settled.insert_or_assign(std::string(role.key),
                               SettledComponent{SettledComponent::Envelope{role.declared_anchors}});
    } else {
      settled.insert_or_assign(std::string(role.key), SettledComponent{SettledComponent::Plain{}});
    }
  }
  return settled;
}

// Every instantiation expanded, against an index that still holds only the
// named entries: component key -> expansion, in order of completion.  The
// names copied into the expansions are added to `name_bytes`.
Result<OrderedMap<TypeInstance>> expand_instantiations(const std::vector<ComponentRole>& roles,
                                                       const RoleLookup& lookup,
                                                       const SettledComponents& settled,
                                                       const RefIndex& index,
                                                       std::size_t& name_bytes) {
  InstantiationContext expansion{{}, {}, roles, settled, index, lookup.by_key, lookup.by_name,
                                 lookup.candidate_by_name, 0, name_bytes, {}};
  for (const ComponentRole& role : roles) {
    if (!role.instantiation_ref) continue;
    // Each candidate starts with an empty stack of keys being expanded.
    std::vector<std::string_view> stack;
    QM_TRY_VOID(instantiate_envelope(expansion, role.key, stack));
  }
  name_bytes = expansion.name_bytes;
  return std::move(expansion.done);
}

// Indexed instance reference -> the instantiation's schema name.
using InstanceNodes = std::unordered_map<const TypeRef*, std::string_view>;

// Settles the expansions, enters each under its component's pointer and
// `$id` URIs into the context's index, and sets the context's envelope
// names.  Returns where the index holds each instantiation.
InstanceNodes record_instantiations(OrderedMap<TypeInstance> expansions,
                                    const std::vector<ComponentRole>& roles,
                                    const RoleLookup& lookup, SettledComponents& settled,
                                    LowerContext& context) {
  // Expansions move into settled, replacing the Plain entries classify_components gave these keys.
  for (auto& [key, instance] : expansions) {
    settled.insert_or_assign(key, SettledComponent{SettledComponent::Instantiated{std::move(instance)}});
  }
  std::vector<std::string> envelope_names;
  InstanceNodes instance_node;
  for (const auto& [key, entry] : settled) {
    if (const auto* inst = std::get_if<SettledComponent::Instantiated>(&entry.v)) {
      // The first role with this key supplies the $id and the schema name.
      const std::size_t i = lookup.by_key.at(key);
      const ComponentRole& role = roles[i];
      std::string pointer_uri = component_pointer_uri(key);
      std::string id_uri =
          role.component_id ? role.component_id->resolved : std::string(kInternalBaseUri);
      // The same expansion is indexed twice, under the pointer URI and under the $id URI (the
      // internal base URI without one), so a $ref of either form finds it.
      TypeRef ref{inst->instance};
      context.index.insert(pointer_uri, ref);
      context.index.insert(id_uri, std::move(ref));
      // Keyed by the index's own stored nodes, fetched after insertion, so build_reference_graph
      // recognises an instantiation by the pointer ref_index_get returns.
      instance_node[context.index.get(pointer_uri)] = lookup.names[i];
      instance_node[context.index.get(id_uri)] = lookup.names[i];
    } else if (std::holds_alternative<SettledComponent::Envelope>(entry.v)) {
      envelope_names.push_back(*context.component_names.name_of(key));
    }
  }
  context.envelope_names.assign(std::move(envelope_names));
  return instance_node;
}

// The reference graph over schema names.
struct ReferenceGraph {
  // Schema name to node number; numbers are handed out on first sight, whether the name is a
  // source or a target.
  std::unordered_map<std::string, std::size_t> node_of;
  std::vector<std::vector<std::size_t>> edges;
  // The `$ref` strings of each component that is not an instantiation.
  std::vector<std::vector<std::string_view>> role_refs;
};

// Edges from each component's schema name to the names its references reach;
// a later component with the same name replaces the edges of the earlier one.
ReferenceGraph build_reference_graph(const std::vector<ComponentRole>& roles,
                                     const RoleLookup& lookup, const SettledComponents& settled,
                                     const RefIndex& index, const InstanceNodes& instance_node) {
  ReferenceGraph graph;
  auto node = [&graph](const std::string& name) {
    auto [it, inserted] = graph.node_of.try_emplace(name, graph.edges.size());
    if (inserted) graph.edges.emplace_back();
    return it->second;
  };
  graph.role_refs.resize(roles.size());
  std::vector<std::string> edge_names;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const ComponentRole& role = roles[i];
    edge_names.clear();
    const SettledComponent* entry = settled.find(role.key);
    if (const auto* inst = entry ? std::get_if<SettledComponent::Instantiated>(&entry->v) : nullptr) {
      // An instantiation's edges go to its envelope's name and every name in its arguments; its
      // own $ref strings are not read.
      type_ref_names(TypeRef{NamedRef{inst->instance.target}}, edge_names);
      for (const auto& [anchor, arg] : inst->instance.args) type_ref_names(arg, edge_names);
    } else {
      // Kept for reject_unbound_envelope_references, which consumes them afterwards.
      graph.role_refs[i] = collect_ref_strings(*role.value);
      const std::string_view base = reference_base(role);
      for (std::string_view ref : graph.role_refs[i]) {
        // A reference that does not resolve in the index adds no edge.
        const TypeRef* found = ref_index_get(index, resolve_uri_reference(base, ref));
        if (found == nullptr) continue;
        // A reference to an instantiation reaches what the instantiation's
        // own node reaches; an edge to that node says the same without
        // walking the whole expansion once per reference.
        if (auto it = instance_node.find(found); it != instance_node.end())
          edge_names.emplace_back(it->second);
        else
          type_ref_names(*found, edge_names);
      }
    }
    // Taken before the targets are numbered, so the source gets its number first when the name is
    // new.
    const std::size_t from = node(lookup.names[i]);
    std::vector<std::size_t> targets;
    // Duplicates are dropped in first-seen order: names [A, B, A] give targets [A, B].
    std::unordered_set<std::size_t> seen;
    for (const std::string& name : edge_names) {
      std::size_t to = node(name);
      if (seen.insert(to).second) targets.push_back(to);
    }
    // Assigned, not appended, so a later component sharing the name replaces the earlier edges;
    // shared names involving envelopes were already rejected, so an envelope's node holds only its
    // own edges.
    graph.edges[from] = std::move(targets);
  }
  return graph;
}

// An envelope reachable from itself has no finite instantiation.
Status reject_recursive_envelopes(const std::vector<ComponentRole>& roles,
                                  const RoleLookup& lookup, const SettledComponents& settled,
                                  const ReferenceGraph& graph) {
  // Self-edges count, so an envelope referencing itself directly is cyclic.
  const std::vector<bool> cyclic = cyclic_nodes(graph.edges);
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const SettledComponent* entry = settled.find(roles[i].key);
    if (entry && std::holds_alternative<SettledComponent::Envelope>(entry->v) &&
        cyclic[graph.node_of.at(lookup.names[i])]) {
      return unexpected(role_error(
          roles[i], fmt::format("generic envelope {} is recursive: it is reachable from itself, "
                                "and a recursive envelope has no finite instantiation",
                                debug_string(roles[i].key))));
    }
  }
  return Ok{};
}

// A reference that resolves to an envelope itself binds nothing: checked
// over an instantiation's bindings and every other component's `$ref`s
// (`role_refs`, consumed).
Status reject_unbound_envelope_references(const std::vector<ComponentRole>& roles,
                                          const RoleLookup& lookup,
                                          const SettledComponents& settled, const RefIndex& index,
                                          std::vector<std::vector<std::string_view>> role_refs) {
  for (std::size_t i = 0; i < roles.size(); ++i) {
    const ComponentRole& role = roles[i];
    const SettledComponent* entry = settled.find(role.key);
    std::vector<std::string_view> refs;
    // An instantiation's own $ref names its envelope by design, so only its bindings are checked;
    // every other component's refs are moved out of role_refs, which is why that vector is taken
    // by value.
    if (entry && std::holds_alternative<SettledComponent::Instantiated>(entry->v)) {
      for (const auto& [anchor, ref] : role.bindings) refs.push_back(ref);
    } else {
      refs = std::move(role_refs[i]);
    }
    const std::string_view base = reference_base(role);
    for (std::string_view ref : refs) {
      const TypeRef* found = ref_index_get(index, resolve_uri_reference(base, ref));
      const auto* named = found ? std::get_if<NamedRef>(&found->v) : nullptr;
      if (named == nullptr) continue;
      // The target name's first role decides; only an envelope there makes the reference unbound.
      auto it = lookup.by_name.find(named->name);
      if (it == lookup.by_name.end()) continue;
      const SettledComponent* target = settled.find(roles[it->second].key);
      const auto* env = target ? std::get_if<SettledComponent::Envelope>(&target->v) : nullptr;
      if (env == nullptr) continue;
      return unexpected(role_error(
          role, fmt::format("component {} references generic envelope {} without binding its "
                            "$dynamicAnchors {}",
                            debug_string(role.key), debug_string(named->name),
                            debug_string_list(env->anchors))));
    }
  }
  return Ok{};
}

}  // namespace

Result<SettledComponents> resolve_envelopes(const DocumentValue& document, LowerContext& context) {
  const std::vector<ComponentRole> roles = component_roles(document);
  // With no roles the context is left untouched.
  if (roles.empty()) return SettledComponents{};
  const RoleLookup lookup = look_up_roles(roles, context.component_names);

  SettledComponents settled = QM_TRY(classify_components(roles));
  QM_TRY_VOID(reject_shared_generic_names(roles, lookup.names));
  // Expansion comes after the name checks, since instantiations are looked up by schema name, and
  // before the graph is built, so references to them resolve in the index.
  OrderedMap<TypeInstance> expansions =
      QM_TRY(expand_instantiations(roles, lookup, settled, context.index, context.name_bytes));
  const InstanceNodes instance_node =
      record_instantiations(std::move(expansions), roles, lookup, settled, context);

  ReferenceGraph graph =
      build_reference_graph(roles, lookup, settled, context.index, instance_node);
  // Recursion is checked before unbound references, so a document failing both reports the
  // recursive envelope.
  QM_TRY_VOID(reject_recursive_envelopes(roles, lookup, settled, graph));
  QM_TRY_VOID(reject_unbound_envelope_references(roles, lookup, settled, context.index,
                                                 std::move(graph.role_refs)));
  return settled;
}

}  // namespace quillmere
