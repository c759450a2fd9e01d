#include "ir/dynamic/instantiate.h"

#include <algorithm>
#include <cassert>

#include <fmt/format.h>

#include "ir/normalize/refs.h"
#include "quillmere/core/case.h"

namespace quillmere {

namespace {

CoreError role_error(const ComponentRole& role, std::string message) {
  return CoreError::invalid_spec(role.pointer, std::move(message));
}

CoreError budget_error(const ComponentRole& role) {
  return role_error(role, fmt::format("component {} expands into more than {} type references, "
                                      "which is past what quillmere will expand",
                                      debug_string(role.key), kInstantiationNodeBudget));
}

}  // namespace

Status instantiate_envelope(InstantiationContext& context, std::string_view key,
                            std::vector<std::string_view>& stack) {
  if (context.done.contains(key)) return Ok{};

  auto role_it = context.role_by_key.find(key);
  assert(role_it != context.role_by_key.end() &&
         "every role was built from a component of this same list");
  const ComponentRole& role = context.roles[role_it->second];
  assert(role.instantiation_ref && "only instantiation candidates are settled");

  if (std::find(stack.begin(), stack.end(), key) != stack.end()) {
    return unexpected(role_error(
        role, fmt::format("component {} is reachable from its own $dynamicAnchor bindings, and a "
                          "cyclic instantiation has no finite expansion",
                          debug_string(key))));
  }
  if (stack.size() >= kInstantiationDepthLimit) {
    return unexpected(role_error(
        role, fmt::format("component {} nests instantiations more than {} deep, which is past "
                          "what quillmere will expand",
                          debug_string(key), kInstantiationDepthLimit)));
  }
  stack.push_back(role.key);

  const std::string& envelope_ref = *role.instantiation_ref;
  TypeRef target =
      QM_TRY(resolve_ref_to_component(role.pointer, role.component_id, envelope_ref, context.index));
  const std::vector<std::string>* anchors = nullptr;
  std::string envelope_name;
  if (const auto* named = std::get_if<NamedRef>(&target.v)) {
    if (auto it = context.role_by_name.find(named->name); it != context.role_by_name.end()) {
      const SettledComponent* settled = context.settled.find(context.roles[it->second].key);
      if (settled != nullptr) {
        if (const auto* env = std::get_if<SettledComponent::Envelope>(&settled->v)) {
          anchors = &env->anchors;
          envelope_name = named->name;
        }
      }
    }
  }
  if (anchors == nullptr) {
    return unexpected(role_error(
        role, fmt::format("component {} binds $dynamicAnchors of {}, which is not a generic "
                          "envelope",
                          debug_string(key), debug_string(envelope_ref))));
  }

  auto [sets_it, fresh] = context.anchor_sets.try_emplace(envelope_name);
  if (fresh) sets_it->second.insert(anchors->begin(), anchors->end());
  const std::unordered_set<std::string_view>& declared = sets_it->second;
  for (const auto& [anchor, ref] : role.bindings) {
    if (!declared.contains(anchor)) {
      return unexpected(role_error(
          role, fmt::format("component {} binds $dynamicAnchor {}, which {} does not declare; it "
                            "declares {}",
                            debug_string(key), debug_string(anchor), debug_string(envelope_name),
                            debug_string_list(*anchors))));
    }
  }

  // The instance itself counts as one node.
  if (context.nodes >= kInstantiationNodeBudget) {
    return unexpected(budget_error(role));
  }
  context.nodes += 1;
  std::size_t size = 1;
  OrderedMap<TypeRef> args;
  for (const std::string& anchor : *anchors) {
    const std::string* ref = role.bindings.find(anchor);
    if (ref == nullptr) {
      return unexpected(role_error(
          role, fmt::format("component {} leaves $dynamicAnchor {} of {} unbound; every anchor "
                            "the envelope declares must be bound",
                            debug_string(key), debug_string(anchor), debug_string(envelope_name))));
    }
    TypeRef arg =
        QM_TRY(resolve_ref_to_component(role.pointer, role.component_id, *ref, context.index));
    std::size_t arg_size = 1;
    const TypeInstance* nested = nullptr;
    if (const auto* named = std::get_if<NamedRef>(&arg.v)) {
      if (auto it = context.candidate_by_name.find(named->name);
          it != context.candidate_by_name.end()) {
        std::string_view nested_key = context.roles[it->second].key;
        QM_TRY_VOID(instantiate_envelope(context, nested_key, stack));
        nested = context.done.find(nested_key);
        arg_size = context.sizes.at(std::string(nested_key));
      }
    }
    // Each argument copies a whole expansion, so nesting can double the
    // size at every level; refuse before the copies exhaust memory.
    if (arg_size > kInstantiationNodeBudget - context.nodes) {
      return unexpected(budget_error(role));
    }
    if (nested != nullptr) arg = TypeRef{*nested};
    context.nodes += arg_size;
    size += arg_size;
    args.insert_or_assign(anchor, std::move(arg));
  }

  stack.pop_back();
  context.sizes.emplace(std::string(key), size);
  context.done.insert_or_assign(std::string(key), TypeInstance{envelope_name, std::move(args)});
  return Ok{};
}

}  // namespace quillmere
