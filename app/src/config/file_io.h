#pragma once
// The file operations of configuration loading and scaffolding.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/core/error.h"

namespace quillmere::config {

// A path as shown in messages: its bytes as text, with every part that is
// not valid UTF-8 replaced.
std::string shown_path(const std::filesystem::path& path);

// Reads a whole file as UTF-8 text.  A missing file, a directory, any read
// failure and bytes that are not valid UTF-8 are all `Io` errors naming
// `path` as given.
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path);

// The same, but a file that does not exist gives nothing.
[[nodiscard]] Result<std::optional<std::string>> read_text_file_if_exists(
    const std::filesystem::path& path);

// Whether a metadata query that follows links succeeds for `path`.
bool path_exists(const std::filesystem::path& path);

// Creates `path` exclusively and writes `bytes` into it.  Reports
// AlreadyExists, writing nothing, when anything (a dangling link included)
// is already there.
enum class CreateOutcome : unsigned char { Created, AlreadyExists };
[[nodiscard]] Result<CreateOutcome> create_new_file(const std::filesystem::path& path,
                                                    std::string_view bytes);

// Replaces the contents of `path` with `bytes` through a temporary sibling
// of its own that is flushed and renamed over it, then flushes the
// directory, so a failed write or a crash never leaves the file truncated.  An existing file keeps its permission bits, and a link
// keeps pointing where it pointed: the file it resolves to is replaced.
[[nodiscard]] Status replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quillmere::config
