#pragma once
// The pending record `.quillmere-manifest.json.pending`: the hashes a write
// is about to put on disk, made durable before it replaces its first file
// and removed once the manifest that records them is written.  When a write
// is cut short (killed, a full disk, a power loss) the manifest still
// describes the directory before it; the record lets the next write know
// the files it left for the generator's own.  It adds knowledge only: a
// file counts as written by the generator when its hash equals one recorded
// for its path exactly, so no hand edit can ever match it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/error.h"
#include "writer/manifest.h"

namespace quillmere {

class OutputDir;

inline constexpr std::string_view kPendingName = ".quillmere-manifest.json.pending";

// Relative path to every hash a write may have left there, in byte order of
// the path.  A path can hold several: a write cut short leaves its record in
// place, and the next write adds its own hashes to it.
using PendingHashes = std::map<std::string, std::vector<std::string>, std::less<>>;

// Whether `hash` is recorded for `path`.
bool is_pending(const PendingHashes& pending, std::string_view path, std::string_view hash);

// Records `hash` for `path`; false when it was recorded already.
bool add_pending(PendingHashes& pending, std::string_view path, std::string_view hash);

// The record's bytes: an object whose "files" member lists one
// {"path", "sha256"} object per pair, a line each.
std::string pending_text(const PendingHashes& pending);

// The pairs of a record text, or none when it is not a valid record (a
// record cut short by a crash is one).  Entries whose path is not a plain
// relative path, or names one of the writer's own files, are dropped.
std::optional<PendingHashes> parse_pending(std::string_view text);

// The record of an output directory; empty when it is absent or invalid.
PendingHashes read_pending(const OutputDir& dir);

// Writes the record through the directory's atomic write, which makes it
// durable before it returns.
[[nodiscard]] Status write_pending(const OutputDir& dir, const PendingHashes& pending);

// Removes the record; a failure is dropped, since a stale record only names
// bytes the generator wrote.
void remove_pending(const OutputDir& dir);

}  // namespace quillmere
