#pragma once
// Configuration records read from JSON (the "quillmere" value of
// package.json), streamed: each field is read as its key comes, so the
// first problem in file order is the one reported.  Errors end with
// " at line {line} column {column}".
#include <string_view>

#include "config/records.h"
#include "json/json_value.h"

namespace quillmere::config {

// The whole text of a package.json as a PackageJson; only whitespace may
// follow the root value.
[[nodiscard]] Expected<PackageJson, json::SyntaxError> read_package_json(std::string_view text);

}  // namespace quillmere::config
