#pragma once
// Finding, reading and scaffolding the configuration in its three hosts:
// quillmere.toml, the [tool.quillmere] table of pyproject.toml and the
// "quillmere" key of package.json.
#include <filesystem>
#include <optional>
#include <string_view>

#include "config/records.h"
#include "quillmere/core/error.h"

namespace quillmere {

// Loads the configuration from `path`, or discovers it upward from the
// current directory when no path is given.
[[nodiscard]] Result<LoadedConfig> load_config(const std::optional<std::filesystem::path>& path);

// Searches `start` and its parents for a host holding a configuration;
// stops, finding nothing, at a directory holding `.git`.
[[nodiscard]] Result<std::optional<LoadedConfig>> discover_config(const std::filesystem::path& start);

// The readers of the three hosts.  Reading errors become InvalidConfig
// with "invalid quillmere config: ", "invalid pyproject.toml: " or
// "invalid package.json: " in front of the reader's message.
[[nodiscard]] Result<Config> parse_config_toml(std::string_view text);
[[nodiscard]] Result<std::optional<Config>> parse_pyproject_config(std::string_view text);
[[nodiscard]] Result<std::optional<Config>> parse_package_json_config(std::string_view text);

// Writes the configuration scaffold into `into` (quillmere.toml in the
// current directory when absent) and returns the path written.
[[nodiscard]] Result<std::filesystem::path> init_config(
    const std::optional<std::filesystem::path>& into);

}  // namespace quillmere
