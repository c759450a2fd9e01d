#pragma once
// The state every schema position is lowered under: the reference index,
// the type parameters of the generic envelope being lowered, the schema
// names of all generic envelopes and the component whose `$id` is the base
// of its references.  Also the naming path that names inline schemas.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere {

// The address the document is resolved against.  Nothing is ever fetched
// from it: the host lies under the reserved ".invalid" domain.  Every message
// that shows a resolved URI shows it relative to this one constant.
inline constexpr std::string_view kInternalBaseUri = "https://spec.quillmere.invalid/openapi.json";
// The base up to, not including, its last "/": scheme, "://" and host.
inline constexpr std::string_view kDocumentRoot =
    kInternalBaseUri.substr(0, kInternalBaseUri.rfind('/'));
// The text after the last "/": our own name for the document.
inline constexpr std::string_view kDocumentFileName =
    kInternalBaseUri.substr(kInternalBaseUri.rfind('/') + 1);

// "#/components/schemas/" followed by the key exactly as written.
inline constexpr std::string_view kComponentPointerPrefix = "#/components/schemas/";

// A component that declares `$id`.
struct ComponentId {
  std::string key;       // the component key as written
  std::string id;        // the `$id` as written
  std::string resolved;  // `id` resolved against kInternalBaseUri
  friend bool operator==(const ComponentId&, const ComponentId&) = default;
};

// Segments naming the schema position being lowered; an inline schema's id
// is pascal_join of its path.
using NamingPath = std::vector<std::string>;

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

// Resolved absolute URI -> the type it names.  Looked up by whole text, byte
// for byte; never iterated into output.
class RefIndex {
 public:
  // The stored reference, or null.  Callers that keep it take a copy.
  const TypeRef* get(std::string_view uri) const {
    auto it = entries_.find(uri);
    return it == entries_.end() ? nullptr : &it->second;
  }
  // Sets uri to ref, replacing an entry that is already there.
  void insert(std::string uri, TypeRef ref) { entries_.insert_or_assign(std::move(uri), std::move(ref)); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, TypeRef, TransparentHash, std::equal_to<>> entries_;
};

// The schema names of the generic envelopes, in component order, with a
// set for membership tests.
class EnvelopeNames {
 public:
  void assign(std::vector<std::string> names) {
    set_.clear();
    for (const auto& n : names) set_.insert(n);
    names_ = std::move(names);
  }
  bool contains(std::string_view name) const { return set_.find(name) != set_.end(); }
  const std::vector<std::string>& names() const { return names_; }
  bool empty() const { return names_.empty(); }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string, TransparentHash, std::equal_to<>> set_;
};

// The schema name of every component key.  A key's name is upper_first of
// the key, unless an earlier key already has that name ("pet" before
// "Pet"): then it is the first free one of name2, name3, ... that no
// key's own name is either, so each key names a schema of its own.  Keys
// equal as text (one of them tagged) share their name.
class ComponentNames {
 public:
  ComponentNames() = default;
  explicit ComponentNames(const std::vector<std::string_view>& keys);

  // The schema name of a component key, or null for no such key.
  const std::string* name_of(std::string_view key) const {
    auto it = name_by_key_.find(key);
    return it == name_by_key_.end() ? nullptr : &it->second;
  }
  // The key whose schema name this is, or null.
  const std::string* key_of(std::string_view name) const {
    auto it = key_by_name_.find(name);
    return it == key_by_name_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> name_by_key_;
  std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> key_by_name_;
};

// Filled by build_ref_index, completed by resolve_envelopes; read-only while
// schemas are lowered.  The index is large and is never copied per
// component: a component is lowered by setting `type_params` and `enclosing`
// on the one context and clearing them afterwards.
struct LowerContext {
  RefIndex index;
  ComponentNames component_names;
  std::vector<std::string> type_params;  // declared anchors of the envelope being lowered
  EnvelopeNames envelope_names;
  std::optional<ComponentId> enclosing;  // the component being lowered, when it has `$id`
  // Type references copied out of instance entries of the index so far,
  // against kInstanceCopyBudget.  Every `$ref` to an instantiation copies its
  // whole expansion, so a short document that names a large instantiation
  // many times would otherwise exhaust memory.  Counting is the only change
  // lowering makes to the context (with the one below).
  mutable std::size_t instance_nodes_copied = 0;
  // Bytes of the names the model holds so far, against kNameByteBudget:
  // the names copied into the expansions of instantiations, the names given
  // to schemas, and the names in copies of instantiations.  An expansion
  // copies every nested expansion with its names, so nesting can double
  // them at every level; an inline schema is named after its whole naming
  // path, so the names of a deep nest of inline objects grow with the
  // square of its depth, and aliases in the document multiply them; a
  // `$ref` of a few bytes copies every name of an instantiation.
  mutable std::size_t name_bytes = 0;
};

inline constexpr std::size_t kInstanceCopyBudget = 1'000'000;
inline constexpr std::size_t kNameByteBudget = std::size_t{64} << 20;

}  // namespace quillmere
