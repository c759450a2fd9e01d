#pragma once
// Generic envelopes (`$dynamicAnchor` / `$dynamicRef`) and their
// instantiations: the analysis of every component before any schema is
// lowered, and the `type_param` kind of a `$dynamicRef` use.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The analysis of one component of `components.schemas`.
struct ComponentRole {
  std::string pointer;             // "#/components/schemas/" + key
  std::string_view key;            // borrowed from the document
  const DocumentValue* value = nullptr;  // as stored, tags not looked through
  std::optional<ComponentId> component_id;
  std::vector<std::string> declared_anchors;  // `$defs` order, each once
  OrderedMap<std::string> bindings;           // anchor -> `$ref` text
  std::size_t other_defs = 0;
  std::vector<std::string> dynamic_refs;      // names, visit order, repeats kept
  std::optional<std::string> instantiation_ref;

  bool is_envelope() const {
    return component_id.has_value() && !declared_anchors.empty() && !dynamic_refs.empty();
  }
};

// The outcome for one component: plain, envelope (its declared anchors) or
// instantiated (its expansion).
struct SettledComponent {
  struct Plain {
    friend bool operator==(const Plain&, const Plain&) = default;
  };
  struct Envelope {
    std::vector<std::string> anchors;
    friend bool operator==(const Envelope&, const Envelope&) = default;
  };
  struct Instantiated {
    TypeInstance instance;
    friend bool operator==(const Instantiated&, const Instantiated&) = default;
  };
  std::variant<Plain, Envelope, Instantiated> v;
  friend bool operator==(const SettledComponent&, const SettledComponent&) = default;
};

// Component key as written -> outcome, in document order.
using SettledComponents = OrderedMap<SettledComponent>;

// The roles of every string-keyed component, in document order.
std::vector<ComponentRole> component_roles(const DocumentValue& document);

// Classifies every component, checks the dynamic keywords, expands every
// instantiation and enters it into the context's index, sets the context's
// envelope names, and refuses recursive envelopes and unbound references
// to one.  Changes nothing else of the context.
[[nodiscard]] Result<SettledComponents> resolve_envelopes(const DocumentValue& document,
                                                          LowerContext& context);

// "#T" as the value's `$dynamicRef` gives "T"; "#", "#/x", "#a/b", "T" none.
std::optional<std::string_view> dynamic_ref_name(const DocumentValue& value);

// Nothing when the value is no `$dynamicRef` use; else the type_param kind
// of a declared parameter, or the error for an undeclared one at `location`.
[[nodiscard]] Result<std::optional<TypeKind>> lower_dynamic_ref(
    const DocumentValue& value, const std::vector<std::string>& type_params,
    const std::string& location);

// How many of the nodes below `value` are mappings with the string key
// `key` (tags not looked through).
std::size_t count_key_occurrences(const DocumentValue& value, std::string_view key);

// The schema names a reference mentions: a named name; an instance's target
// then its arguments' names.
void type_ref_names(const TypeRef& ref, std::vector<std::string>& names);

// Nodes an instantiation pass may create before it is refused: instance
// arguments nest copies of other instantiations, so a chain of envelopes
// with two anchors bound to the previous link doubles at every level.
inline constexpr std::size_t kInstantiationNodeBudget = 1'000'000;
// Nesting of instantiations inside instantiations.
inline constexpr std::size_t kInstantiationDepthLimit = 64;

}  // namespace quillmere
