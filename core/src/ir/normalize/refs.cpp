#include "ir/normalize/refs.h"

#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "ir/operation/unique_names.h"
#include "quillmere/core/case.h"

namespace quillmere {

namespace {

// Splits at every "/", empty pieces included.
std::vector<std::string_view> split_slash(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    auto pos = text.find('/', start);
    if (pos == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, pos - start));
    start = pos + 1;
  }
}

}  // namespace

// Departs from RFC 3986 section 5.2 on purpose: a reference is absolute only
// when it contains "://" (then it is kept as written); "?" is an ordinary
// path character; "//host/x" is a path on the base's host; empty pieces of
// the reference are dropped; dot segments are removed from the reference's
// pieces only, and never past the host; nothing is decoded or normalised.
std::string resolve_uri_reference(std::string_view base, std::string_view reference) {
  if (reference.find("://") != std::string_view::npos) return std::string(reference);

  std::string_view base_document = base.substr(0, base.find('#'));
  if (!reference.empty() && reference.front() == '#') {
    std::string out(base_document);
    out += reference;
    return out;
  }

  std::string_view path_part = reference;
  std::optional<std::string_view> fragment;
  if (auto hash = reference.find('#'); hash != std::string_view::npos) {
    path_part = reference.substr(0, hash);
    fragment = reference.substr(hash + 1);
  }

  std::vector<std::string_view> segments = split_slash(base_document);
  if (!path_part.empty() && path_part.front() == '/') {
    if (segments.size() > 3) segments.resize(3);
  } else if (!segments.empty()) {
    segments.pop_back();
  }

  for (std::string_view piece : split_slash(path_part)) {
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // The scheme, the empty segment after it and the host always stay.
      if (segments.size() >= 4) segments.pop_back();
      continue;
    }
    segments.push_back(piece);
  }

  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  if (fragment) {
    out += '#';
    out += *fragment;
  }
  return out;
}

ComponentId resolve_component_id(std::string_view key, std::string_view id) {
  return ComponentId{std::string(key), std::string(id), resolve_uri_reference(kInternalBaseUri, id)};
}

std::string component_pointer(std::string_view key) {
  std::string out(kComponentPointerPrefix);
  out += key;
  return out;
}

std::string component_pointer_uri(std::string_view key) {
  std::string out(kInternalBaseUri);
  out += kComponentPointerPrefix;
  out += key;
  return out;
}

const DocumentValue::Mapping* component_schemas_of(const DocumentValue& document) {
  const DocumentValue* components = document.get("components");
  if (components == nullptr) return nullptr;
  const DocumentValue* schemas = components->get("schemas");
  if (schemas == nullptr) return nullptr;
  return schemas->as_mapping();
}

ComponentNames::ComponentNames(const std::vector<std::string_view>& keys) {
  // Every key's own name is reserved first, so a suffixed name never takes
  // the name a later key would have had.
  UniqueNames taken;
  for (std::string_view key : keys) taken.insert(upper_first(key));
  for (std::string_view key : keys) {
    if (name_by_key_.find(key) != name_by_key_.end()) continue;
    std::string name = upper_first(key);
    if (key_by_name_.find(name) != key_by_name_.end()) name = taken.claim(name);
    key_by_name_.try_emplace(name, key);
    name_by_key_.try_emplace(std::string(key), std::move(name));
  }
}

std::vector<std::string_view> component_keys(const DocumentValue& document) {
  std::vector<std::string_view> keys;
  if (const DocumentValue::Mapping* schemas = component_schemas_of(document)) {
    keys.reserve(schemas->size());
    for (const auto& [key_node, value] : *schemas)
      if (const std::string* key = key_node.as_string()) keys.push_back(*key);
  }
  return keys;
}

Result<LowerContext> build_ref_index(const DocumentValue& document) {
  LowerContext context;
  const DocumentValue::Mapping* schemas = component_schemas_of(document);
  if (schemas == nullptr) return context;
  context.component_names = ComponentNames(component_keys(document));

  // resolved `$id` -> key of the component that declared it first
  std::unordered_map<std::string, std::string_view> declared;
  for (const auto& [key_node, value] : *schemas) {
    const std::string* key = key_node.as_string();
    if (key == nullptr) continue;  // refused when the components are lowered
    TypeRef ref = TypeRef::named(*context.component_names.name_of(*key));
    context.index.insert(component_pointer_uri(*key), ref);

    if (!value.as_mapping()) continue;
    const DocumentValue* id_node = value.get("$id");
    const std::string* id = id_node ? id_node->as_string() : nullptr;
    if (id == nullptr) continue;
    std::string resolved = resolve_uri_reference(kInternalBaseUri, *id);
    auto [it, inserted] = declared.try_emplace(resolved, *key);
    if (!inserted) {
      return unexpected(CoreError::invalid_spec(
          component_pointer(*key), fmt::format("$id {} is already declared by component {}",
                                               debug_string(resolved), debug_string(it->second))));
    }
    context.index.insert(std::move(resolved), std::move(ref));
  }
  return context;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decode_pointer_fragment(std::string_view fragment) {
  std::string bytes;
  bytes.reserve(fragment.size());
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    if (fragment[i] == '%' && i + 2 < fragment.size()) {
      const int high = hex_digit(fragment[i + 1]), low = hex_digit(fragment[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    bytes += fragment[i];
  }
  // One pass does both in RFC 6901's order: "~01" meets "~0" first and
  // leaves "~1", never "/".
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '~' && i + 1 < bytes.size() && (bytes[i + 1] == '0' || bytes[i + 1] == '1')) {
      out += bytes[i + 1] == '1' ? '/' : '~';
      ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

const TypeRef* ref_index_get(const RefIndex& index, std::string_view uri) {
  // The index holds component keys as written, so the raw form of a key is
  // found first; a fragment with JSON-pointer or percent escapes is found
  // decoded.
  if (const TypeRef* found = index.get(uri)) return found;
  const std::size_t hash = uri.find('#');
  if (hash == std::string_view::npos) return nullptr;
  const std::string_view fragment = uri.substr(hash + 1);
  if (fragment.find_first_of("~%") == std::string_view::npos) return nullptr;
  std::string decoded(uri.substr(0, hash + 1));
  decoded += decode_pointer_fragment(fragment);
  return index.get(decoded);
}

bool is_envelope_name(const EnvelopeNames& names, std::string_view name) {
  return names.contains(name);
}

Result<TypeRef> resolve_ref_to_component(std::string_view pointer,
                                         const std::optional<ComponentId>& enclosing,
                                         std::string_view reference, const RefIndex& index) {
  std::string_view base = enclosing ? std::string_view(enclosing->resolved) : kInternalBaseUri;
  std::string uri = resolve_uri_reference(base, reference);
  if (const TypeRef* found = ref_index_get(index, uri)) return *found;
  return unexpected(
      CoreError::invalid_spec(std::string(pointer), ref_not_found_error(reference, enclosing)));
}

std::string ref_not_found_error(std::string_view reference,
                                const std::optional<ComponentId>& enclosing) {
  if (!enclosing) {
    return fmt::format("$ref {} names no schema in this document", debug_string(reference));
  }
  const std::string ref_text = debug_string(reference);
  const std::string key_text = debug_string(enclosing->key);
  const std::string id_text = debug_string(enclosing->id);

  std::string root_prefix(kDocumentRoot);
  root_prefix += '/';
  const std::string& resolved = enclosing->resolved;
  if (!reference.empty() && reference.front() == '#' && resolved.starts_with(root_prefix)) {
    // The reference was meant for the document but lands inside the
    // component: climb from the `$id`'s directory back to the document.
    std::string_view rest = std::string_view(resolved).substr(root_prefix.size());
    std::size_t depth = 0;
    for (char c : rest)
      if (c == '/') ++depth;
    std::string rewrite;
    for (std::size_t i = 0; i < depth; ++i) rewrite += "../";
    rewrite += kDocumentFileName;
    rewrite += reference;
    return fmt::format(
        "$ref {0} names no schema: component {1} declares $id {2}, which is the base every $ref "
        "inside it resolves against, so {0} points inside {1} itself rather than at the document; "
        "write it as {3} to reach the document (\"{4}\" is quillmere's own name for the document, "
        "not this file's name; write it exactly as shown)",
        ref_text, key_text, id_text, debug_string(rewrite), kDocumentFileName);
  }
  return fmt::format(
      "$ref {0} names no schema: component {1} declares $id {2}, which is the base every $ref "
      "inside it resolves against, so {0} is read relative to that $id rather than to the document",
      ref_text, key_text, id_text);
}

}  // namespace quillmere
