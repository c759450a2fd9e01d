#pragma once
// The texts `init` writes into each host.
#include <string>

#include "config/records.h"

namespace quillmere::config {

// The whole new quillmere.toml.
std::string dedicated_scaffold();
// The text appended to a pyproject.toml (it begins with a line break).
std::string pyproject_scaffold();
// The configuration every scaffold holds.
Config scaffold_config();

}  // namespace quillmere::config
