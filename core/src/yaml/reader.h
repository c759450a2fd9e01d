#pragma once
// The two roads of parse_document, apart for tests that compare them.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/core/document.h"
#include "quillmere/core/result.h"

namespace quillmere::yaml {

// The YAML reader proper (libfyaml events and our tree builder).
[[nodiscard]] Expected<DocumentValue, std::string> parse_yaml(std::string_view text);

// A JSON text whose root is an object or an array, read by simdjson into
// the tree the YAML reader would build.  Nothing when the text is anything
// else or anything is amiss (invalid JSON, numbers outside the integer
// ranges, duplicate keys, nesting beyond the reader's limit): the caller
// then takes the YAML road, which gives the located error or the value.
[[nodiscard]] std::optional<DocumentValue> parse_json_fast(std::string_view text);

}  // namespace quillmere::yaml
