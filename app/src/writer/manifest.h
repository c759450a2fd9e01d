#pragma once
// The manifest `.quillmere-manifest.json`: the writer's record of the files it
// left in an output directory, with their SHA-256 as they stood after the
// post-emit hook.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/core/error.h"
#include "quillmere/core/version.h"
#include "quillmere/core/naming.h"
#include "writer/timestamp.h"

namespace quillmere {

class OutputDir;

inline constexpr std::string_view kManifestName = ".quillmere-manifest.json";
inline constexpr std::string_view kLockName = ".quillmere-manifest.json.lock";

// Relative path to the lower-case hex SHA-256 of the file, in byte order of
// the path.
using FileHashes = std::map<std::string, std::string, std::less<>>;

// Where the files came from; stored as given, never checked.
struct ManifestSource {
  std::string spec_sha256;
  std::string config_sha256;
  friend bool operator==(const ManifestSource&, const ManifestSource&) = default;
};

std::string_view language_text(Language language);

// The manifest file's exact bytes: two-space indentation, members in fixed
// order, no line feed after the final "}".
std::string manifest_text(const FileHashes& files, const ManifestSource& source,
                          Timestamp generated_at, Language language);

// What the writer uses of a manifest: its file list and the language of the
// client it records.
struct ManifestRecord {
  FileHashes files;
  Language language = Language::Python;
};

// The record of a manifest text, or none when the text is not a valid
// manifest.  Members may come in any order and unknown ones are skipped; a
// known member given twice, a missing one or one of the wrong kind makes the
// text invalid.  A path listed twice keeps its later hash.
std::optional<ManifestRecord> parse_manifest_record(std::string_view text);
// Its file list alone.
std::optional<FileHashes> parse_manifest(std::string_view text);

// The old manifest of an output directory; none when it is absent,
// unreadable or invalid, which the writer treats as no manifest at all.
std::optional<ManifestRecord> read_manifest_record(const OutputDir& dir);
// Its file list; empty when there is no usable manifest.
FileHashes read_manifest(const OutputDir& dir);

// Writes the manifest through the directory's atomic write.
[[nodiscard]] Status write_manifest(const OutputDir& dir, const FileHashes& files,
                                    const ManifestSource& source, Timestamp generated_at,
                                    Language language);

}  // namespace quillmere
