/*
 * Reads and writes the pending record as JSON text. parse_pending turns the text into a
 * path-to-hashes map, and pending_text writes such a map back with one object per pair.
 * read_pending, write_pending and remove_pending carry it through the output directory's read,
 * atomic write and removal. add_pending keeps each hash at most once per path, so duplicate
 * entries in a record collapse when it is parsed.
 */
#include "writer/pending.h"

#include <algorithm>

#include "json/reader.h"
#include "quillmere/core/json_text.h"
#include "writer/output_dir.h"
#include "writer/relative_path.h"

namespace quillmere {
namespace {

// One {"path": ..., "sha256": ...} object, both members required, nothing
// else allowed.
bool read_entry(json::Reader& r, std::string& path, std::string& hash) {
  if (!r.begin_object()) return false;
  bool has_path = false;
  bool has_hash = false;
  while (true) {
    auto key = r.next_key();
    if (!key) return false;
    // An empty inner key marks the end of the object; a missing outer value means malformed text.
    if (!*key) return has_path && has_hash;
    std::string* into = nullptr;
    // A repeated "path" or "sha256" key fails the entry just as an unknown key does.
    if (**key == "path" && !has_path) {
      into = &path;
      has_path = true;
    } else if (**key == "sha256" && !has_hash) {
      into = &hash;
      has_hash = true;
    } else {
      return false;
    }
    auto text = r.read_string();
    if (!text) return false;
    *into = std::move(*text);
  }
}

}  // namespace

bool is_pending(const PendingHashes& pending, std::string_view path, std::string_view hash) {
  const auto it = pending.find(path);
  if (it == pending.end()) return false;
  return std::find(it->second.begin(), it->second.end(), hash) != it->second.end();
}

bool add_pending(PendingHashes& pending, std::string_view path, std::string_view hash) {
  auto it = pending.find(path);
  if (it == pending.end()) it = pending.try_emplace(std::string(path)).first;
  std::vector<std::string>& hashes = it->second;
  if (std::find(hashes.begin(), hashes.end(), hash) != hashes.end()) return false;
  hashes.emplace_back(hash);
  return true;
}

std::string pending_text(const PendingHashes& pending) {
  std::string out = "{\n  \"files\": [";
  bool first = true;
  for (const auto& [path, hashes] : pending) {
    for (const std::string& hash : hashes) {
      // With two pairs the list reads "[\n    {...},\n    {...}\n  ]".
      out += first ? "\n    " : ",\n    ";
      first = false;
      out += "{\"path\": ";
      append_json_string(out, path);
      out += ", \"sha256\": ";
      append_json_string(out, hash);
      out += '}';
    }
  }
  // An empty map gives "{\n  \"files\": []\n}\n".
  out += first ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

std::optional<PendingHashes> parse_pending(std::string_view text) {
  json::Reader r(text);
  if (!r.begin_object()) return std::nullopt;
  PendingHashes pending;
  bool has_files = false;
  while (true) {
    auto key = r.next_key();
    if (!key) return std::nullopt;
    if (!*key) break;
    // Any key other than a single "files" rejects the whole text.
    if (**key != "files" || has_files) return std::nullopt;
    has_files = true;
    if (!r.begin_array()) return std::nullopt;
    while (true) {
      const auto more = r.next_element();
      if (!more) return std::nullopt;
      if (!*more) break;
      std::string path;
      std::string hash;
      if (!read_entry(r, path, hash)) return std::nullopt;
      // A bad or reserved path drops only that entry, and the rest of the record is kept.
      if (!is_contained_path(path) || is_reserved_path(path)) continue;
      add_pending(pending, path, hash);
    }
  }
  // A text with no "files" member, such as {}, is not a valid record.
  if (!has_files || !r.finish()) return std::nullopt;
  return pending;
}

PendingHashes read_pending(const OutputDir& dir) {
  const auto text = dir.read_file(kPendingName);
  if (!text) return {};
  auto parsed = parse_pending(*text);
  // An unreadable record reads as empty, exactly as an absent one does.
  if (!parsed) return {};
  return std::move(*parsed);
}

Status write_pending(const OutputDir& dir, const PendingHashes& pending) {
  return dir.atomic_write(kPendingName, pending_text(pending));
}

void remove_pending(const OutputDir& dir) { (void)dir.remove_file(kPendingName); }

}  // namespace quillmere
