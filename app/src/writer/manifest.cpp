/*
 * Writes the manifest text by hand in a fixed layout and reads it back with the streaming JSON
 * reader. Reading fills a private Node tree that keeps object members in order with repeats, and
 * keeps integers apart from other numbers. Parsing checks the top record, its source record and
 * each file entry through record_fields, which accepts an object or a positional array, and only
 * then builds a ManifestRecord. The directory-level functions wrap this: a missing or invalid file
 * gives no record, and writing goes through the directory's atomic write.
 */
#include "writer/manifest.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "quillmere/core/json_text.h"
#include "writer/output_dir.h"

namespace quillmere {
namespace {

// ---- Writing ---------------------------------------------------------------

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// One member with a string value; `last` leaves out the comma.
void string_member(std::string& out, int depth, std::string_view key, std::string_view value,
                   bool last) {
  indent(out, depth);
  append_json_string(out, key);
  out += ": ";
  append_json_string(out, value);
  if (!last) out += ',';
  out += '\n';
}

// ---- Reading ---------------------------------------------------------------
//
// The manifest rules need what a generic tree loses: the members of an
// object in order with repeats kept (a known member given twice invalidates
// the manifest), and integers told apart from other numbers.  So the
// streaming reader fills a small tree of its own.

struct Node {
  enum class Kind : unsigned char { Null, Bool, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  std::uint64_t integer = 0;  // for Integer: a non-negative value that fits 64 bits
  std::string text;
  std::vector<Node> items;
  // A member's name and value.  A struct of its own rather than std::pair,
  // which some standard libraries instantiate while Node is incomplete.
  struct Member;
  std::vector<Member> members;
};

struct Node::Member {
  std::string first;  // the name
  Node second;
};

// Recursion follows the nesting, which the reader caps at 127 levels.
bool read_node(json::Reader& r, Node& out) {
  // Peeking does not consume the value; a failed peek ends the read with false.
  const auto kind = r.peek();
  if (!kind) return false;
  switch (*kind) {
    case json::Kind::Null:
      out.kind = Node::Kind::Null;
      return r.read_null().has_value();
    case json::Kind::Bool:
      out.kind = Node::Kind::Bool;
      return r.read_bool().has_value();
    case json::Kind::Number: {
      const auto number = r.read_number();
      if (!number) return false;
      // A number stays Float unless its token is unsigned, or negative with value zero, so "-5"
      // and "1.5" both fail the schema_version check.
      out.kind = Node::Kind::Float;
      if (number->cls == json::NumberToken::Class::Unsigned) {
        out.kind = Node::Kind::Integer;
        out.integer = number->unsigned_value;
      } else if (number->cls == json::NumberToken::Class::Negative && number->negative_value == 0) {
        // integer keeps its default 0, so "-0" reads as version 0.
        out.kind = Node::Kind::Integer;  // "-0"
      }
      return true;
    }
    case json::Kind::String: {
      out.kind = Node::Kind::String;
      auto text = r.read_string();
      if (!text) return false;
      out.text = std::move(*text);
      return true;
    }
    case json::Kind::Array: {
      out.kind = Node::Kind::Array;
      if (!r.begin_array()) return false;
      while (true) {
        // An error gives false; a false value means the array closed.
        const auto more = r.next_element();
        if (!more) return false;
        if (!*more) return true;
        // The child is added before it is read so it fills in place; on failure false propagates
        // and the partial tree is discarded by the callers.
        out.items.emplace_back();
        if (!read_node(r, out.items.back())) return false;
      }
    }
    case json::Kind::Object: {
      out.kind = Node::Kind::Object;
      if (!r.begin_object()) return false;
      while (true) {
        auto key = r.next_key();
        if (!key) return false;
        if (!*key) return true;
        // Members are appended without merging, so a repeated key stays visible to record_fields.
        out.members.push_back({std::move(**key), Node{}});
        if (!read_node(r, out.members.back().second)) return false;
      }
    }
  }
  return false;
}

bool read_document(std::string_view text, Node& root) {
  json::Reader r(text);
  // finish must succeed too, so anything after the root value rejects the document.
  return read_node(r, root) && r.finish().has_value();
}

// The fields of a record given as an object (any order, unknown members
// skipped, a known member twice is an error) or as an array of exactly its
// fields' values in order.  Fills `fields` with pointers to the values.
bool record_fields(const Node& node, std::initializer_list<std::string_view> names,
                   std::vector<const Node*>& fields) {
  // Every slot is reset, since the caller reuses one vector for each file entry.
  fields.assign(names.size(), nullptr);
  if (node.kind == Node::Kind::Array) {
    // Positional form: a file entry ["a.py", "<hash>"] maps to path, then sha256.
    if (node.items.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) fields[i] = &node.items[i];
    return true;
  }
  if (node.kind != Node::Kind::Object) return false;
  for (const auto& [key, value] : node.members) {
    // i follows the index of the name being compared; a key matching no name is skipped.
    std::size_t i = 0;
    for (std::string_view name : names) {
      if (key == name) {
        if (fields[i] != nullptr) return false;
        fields[i] = &value;
        break;
      }
      ++i;
    }
  }
  // Every listed name must have been found.
  for (const Node* f : fields) {
    if (f == nullptr) return false;
  }
  return true;
}

// Only called on slots that record_fields filled, so never null.
bool is_string(const Node* n) { return n->kind == Node::Kind::String; }

std::optional<Language> language_of(const Node& n) {
  auto named = [](std::string_view s) -> std::optional<Language> {
    if (s == "python") return Language::Python;
    if (s == "typescript") return Language::Typescript;
    return std::nullopt;
  };
  // Accepts "python", or the object form {"python": null}: one member whose value is null, named
  // after the language.
  if (n.kind == Node::Kind::String) return named(n.text);
  if (n.kind == Node::Kind::Object && n.members.size() == 1 &&
      n.members[0].second.kind == Node::Kind::Null) {
    return named(n.members[0].first);
  }
  return std::nullopt;
}

}  // namespace

std::string_view language_text(Language language) {
  switch (language) {
    case Language::Python: return "python";
    case Language::Typescript: return "typescript";
  }
  return "python";
}

std::string manifest_text(const FileHashes& files, const ManifestSource& source,
                          Timestamp generated_at, Language language) {
  std::string out = "{\n";
  indent(out, 1);
  // Written as a bare integer, not through string_member.
  out += "\"schema_version\": 1,\n";
  string_member(out, 1, "quillmere_version", kQuillmereVersion, false);
  string_member(out, 1, "generated_at", rfc3339_text(generated_at), false);
  indent(out, 1);
  out += "\"source\": {\n";
  string_member(out, 2, "spec_sha256", source.spec_sha256, false);
  string_member(out, 2, "config_sha256", source.config_sha256, true);
  indent(out, 1);
  out += "},\n";
  string_member(out, 1, "language", language_text(language), false);
  indent(out, 1);
  if (files.empty()) {
    out += "\"files\": []\n";
  } else {
    out += "\"files\": [\n";
    // Counts down so only the last entry closes without a comma: with two files the first ends
    // "},", the second "}".
    std::size_t left = files.size();
    for (const auto& [path, hash] : files) {
      indent(out, 2);
      out += "{\n";
      string_member(out, 3, "path", path, false);
      string_member(out, 3, "sha256", hash, true);
      indent(out, 2);
      out += --left ? "},\n" : "}\n";
    }
    indent(out, 1);
    out += "]\n";
  }
  out += "}";
  return out;
}

std::optional<ManifestRecord> parse_manifest_record(std::string_view text) {
  Node root;
  if (!read_document(text, root)) return std::nullopt;
  std::vector<const Node*> m;
  if (!record_fields(root,
                     {"schema_version", "quillmere_version", "generated_at", "source", "language",
                      "files"},
                     m)) {
    return std::nullopt;
  }
  const Node& version = *m[0];
  // Any integer up to UINT32_MAX passes here.
  if (version.kind != Node::Kind::Integer || version.integer > UINT32_MAX) {
    return std::nullopt;
  }
  // generated_at must parse as RFC 3339, but the parsed time is not kept.
  if (!is_string(m[1]) || !is_string(m[2]) || !parse_rfc3339(m[2]->text)) return std::nullopt;
  std::vector<const Node*> src;
  // The source hashes only need to be strings; the record does not keep them.
  if (!record_fields(*m[3], {"spec_sha256", "config_sha256"}, src) || !is_string(src[0]) ||
      !is_string(src[1])) {
    return std::nullopt;
  }
  const std::optional<Language> language = language_of(*m[4]);
  if (!language) return std::nullopt;
  if (m[5]->kind != Node::Kind::Array) return std::nullopt;
  ManifestRecord record;
  record.language = *language;
  FileHashes& hashes = record.files;
  std::vector<const Node*> entry;
  // One malformed entry rejects the whole manifest; an empty array gives an empty file list.
  for (const Node& item : m[5]->items) {
    if (!record_fields(item, {"path", "sha256"}, entry) || !is_string(entry[0]) ||
        !is_string(entry[1])) {
      return std::nullopt;
    }
    hashes.insert_or_assign(entry[0]->text, entry[1]->text);
  }
  return record;
}

std::optional<FileHashes> parse_manifest(std::string_view text) {
  auto record = parse_manifest_record(text);
  if (!record) return std::nullopt;
  return std::move(record->files);
}

std::optional<ManifestRecord> read_manifest_record(const OutputDir& dir) {
  const auto text = dir.read_file(kManifestName);
  // An absent, unreadable or non-regular manifest file gives no text, and so no record.
  if (!text) return std::nullopt;
  return parse_manifest_record(*text);
}

FileHashes read_manifest(const OutputDir& dir) {
  auto record = read_manifest_record(dir);
  // No usable manifest reads the same as a manifest listing no files.
  if (!record) return {};
  return std::move(record->files);
}

Status write_manifest(const OutputDir& dir, const FileHashes& files, const ManifestSource& source,
                      Timestamp generated_at, Language language) {
  // The whole text is built before the write starts.
  return dir.atomic_write(kManifestName, manifest_text(files, source, generated_at, language));
}

}  // namespace quillmere
