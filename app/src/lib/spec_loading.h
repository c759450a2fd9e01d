#pragma once
// Spec loading: a spec file, the configured input (a file or an input
// command's standard output), and the choice `check` and `print-ir` make.
// Nothing here looks at the document's content.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/records.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"

namespace quillmere {

// Reads the whole file and parses it (YAML or JSON).  Io and Yaml errors
// name `path` as given.
[[nodiscard]] Result<DocumentValue> read_spec_file(const std::filesystem::path& path);

// The configured input, read relative to `config_dir`; an override path is
// read as written instead, whatever the configured input is.
[[nodiscard]] Result<DocumentValue> load_spec_source(
    const Config& config, const std::filesystem::path& config_dir,
    const std::optional<std::filesystem::path>& override_path);

// `check` and `print-ir`: --input alone reads that file without looking for
// a configuration; otherwise the configuration is loaded (from --config, or
// by discovery) and its input read, with --input as the override.
[[nodiscard]] Result<DocumentValue> load_check_input(
    const std::optional<std::filesystem::path>& config_path,
    const std::optional<std::filesystem::path>& input_path);


}  // namespace quillmere
