#pragma once
#include <filesystem>
#include <optional>

#include "config/records.h"
#include "quillmere/core/error.h"

namespace quillmere {

// Loads the configuration from `path`, or discovers it upward from the
// current directory when no path is given.
[[nodiscard]] Result<LoadedConfig> load_config(const std::optional<std::filesystem::path>& path);

// Writes the configuration scaffold into `into` (quillmere.toml in the
// current directory when absent) and returns the path written.
[[nodiscard]] Result<std::filesystem::path> init_config(
    const std::optional<std::filesystem::path>& into);

}  // namespace quillmere
