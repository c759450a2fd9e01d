/*
 * Expands one instantiation component into a TypeInstance of the envelope it binds, first
 * expanding, depth first, any instantiation that one of its bindings names. The shared
 * InstantiationContext carries the finished expansions and their sizes, the running node and
 * name-byte counts, and lookups from key and schema name to roles. `stack` holds the keys whose
 * expansion is under way. Each argument embeds a full copy of its nested expansion, so both
 * budgets are charged before the copy is made.
 */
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

CoreError name_budget_error(const ComponentRole& role) {
  return role_error(role, fmt::format("expanding component {} would take the bytes of names the "
                                      "model holds past {}, which is past what quillmere will "
                                      "expand",
                                      debug_string(role.key), kNameByteBudget));
}

// Adds `bytes` to the names the model holds; false past the budget.
bool charge_names(InstantiationContext& context, std::size_t bytes) {
  // Compares against what is left rather than adding first, so the sum cannot overflow, and the
  // min keeps the subtraction from wrapping if the count already stands past the budget. With a
  // budget of 100 and 90 bytes held, 11 bytes is refused and 10 accepted.
  if (bytes > kNameByteBudget - std::min(context.name_bytes, kNameByteBudget)) return false;
  context.name_bytes += bytes;
  return true;
}

// The bytes of the names a reference holds, walking it whole.  Used only on
// arguments that are not expansions of this pass: the index holds only
// named entries yet, so each is one name.
std::size_t ref_name_bytes(const TypeRef& ref) {
  // Walks with an explicit stack, so a deeply nested instance cannot exhaust the call stack. An
  // instance counts its target and each argument's parameter name, then the names inside its
  // arguments.
  std::size_t bytes = 0;
  std::vector<const TypeRef*> stack{&ref};
  while (!stack.empty()) {
    const TypeRef* r = stack.back();
    stack.pop_back();
    if (const auto* named = std::get_if<NamedRef>(&r->v)) {
      bytes += named->name.size();
    } else if (const auto* inl = std::get_if<InlineRef>(&r->v)) {
      bytes += inl->schema->id.size();
    } else if (const auto* instance = std::get_if<TypeInstance>(&r->v)) {
      bytes += instance->target.size();
      for (const auto& [name, arg] : instance->args) {
        bytes += name.size();
        stack.push_back(&arg);
      }
    }
  }
  return bytes;
}

}  // namespace

Status instantiate_envelope(InstantiationContext& context, std::string_view key,
                            std::vector<std::string_view>& stack) {
  // A finished expansion is reused, so an instantiation reached along two paths is expanded and
  // counted once and is not mistaken for a cycle.
  if (context.done.contains(key)) return Ok{};

  auto role_it = context.role_by_key.find(key);
  assert(role_it != context.role_by_key.end() &&
         "every role was built from a component of this same list");
  const ComponentRole& role = context.roles[role_it->second];
  assert(role.instantiation_ref && "only instantiation candidates are settled");

  // A key already on the stack means the bindings lead back to an expansion still under way.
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
  // The pushed key is the role's own view borrowed from the document, so it stays valid for the
  // whole pass.
  stack.push_back(role.key);

  const std::string& envelope_ref = *role.instantiation_ref;
  TypeRef target =
      QM_TRY(resolve_ref_to_component(role.pointer, role.component_id, envelope_ref, context.index));
  const std::vector<std::string>* anchors = nullptr;
  std::string envelope_name;
  // Only a reference that resolves to a named component settled as an envelope has anchors to
  // bind; an inline or plain target falls through to the error below.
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

  // The set holds views into the settled envelope's anchor list and is built the first time any
  // instantiation binds that envelope.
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
  // The instance holds a copy of the envelope's schema name, and each
  // argument one of its parameter's name.
  if (!charge_names(context, envelope_name.size())) return unexpected(name_budget_error(role));
  ExpansionSize size{1, envelope_name.size()};
  OrderedMap<TypeRef> args;
  // Walking the envelope's declared anchors, not the bindings, puts the arguments in declaration
  // order and finds any anchor left unbound; bindings outside the declaration were already refused
  // above.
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
    ExpansionSize arg_size{1, 0};
    const TypeInstance* nested = nullptr;
    if (const auto* named = std::get_if<NamedRef>(&arg.v)) {
      if (auto it = context.candidate_by_name.find(named->name);
          it != context.candidate_by_name.end()) {
        std::string_view nested_key = context.roles[it->second].key;
        QM_TRY_VOID(instantiate_envelope(context, nested_key, stack));
        nested = context.done.find(nested_key);
        // The nested call records its size before returning Ok, and a key that returned early as
        // finished was recorded when it finished, so this lookup finds it.
        arg_size = context.sizes.at(std::string(nested_key));
      }
    }
    if (nested == nullptr) arg_size.name_bytes = ref_name_bytes(arg);
    // Each argument copies a whole expansion, so nesting can double the
    // size at every level; refuse before the copies exhaust memory.
    if (arg_size.nodes > kInstantiationNodeBudget - context.nodes) {
      return unexpected(budget_error(role));
    }
    // The copy holds every name of the nested expansion again: long
    // component names copied at every level would otherwise take gigabytes
    // well below the node budget.
    if (!charge_names(context, anchor.size() + arg_size.name_bytes)) {
      return unexpected(name_budget_error(role));
    }
    // An argument naming another instantiation is replaced by a copy of its finished TypeInstance;
    // any other argument keeps the resolved reference.
    if (nested != nullptr) arg = TypeRef{*nested};
    context.nodes += arg_size.nodes;
    size.nodes += arg_size.nodes;
    size.name_bytes += anchor.size() + arg_size.name_bytes;
    args.insert_or_assign(anchor, std::move(arg));
  }

  stack.pop_back();
  // The size is stored alongside the expansion so that a later argument reusing it charges the
  // full copy without walking it again.
  context.sizes.emplace(std::string(key), size);
  context.done.insert_or_assign(std::string(key), TypeInstance{envelope_name, std::move(args)});
  return Ok{};
}

}  // namespace quillmere
