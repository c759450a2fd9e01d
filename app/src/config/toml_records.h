#pragma once
// Configuration records read from TOML text (quillmere.toml and the
// [tool.quillmere] table of pyproject.toml).  Errors are the TOML reader's
// full message: "TOML parse error at line {line}, column {column}", the
// offending line and a marker under the value, then the message itself.
#include <optional>
#include <string>
#include <string_view>

#include "config/records.h"
#include "quillmere/core/result.h"

namespace quillmere::config {

// The whole document as a Config.
[[nodiscard]] Expected<Config, std::string> read_config_toml_text(std::string_view text);
// The whole document as a Pyproject.
[[nodiscard]] Expected<Pyproject, std::string> read_pyproject_text(std::string_view text);

}  // namespace quillmere::config
