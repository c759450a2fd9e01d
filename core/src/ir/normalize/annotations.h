#pragma once
// Schema keywords that describe a value and constrain nothing.
#include <string_view>

namespace quillmere {

// `description`, `title`, `example`, `examples`, `deprecated`, `readOnly`,
// `writeOnly`, `externalDocs`, `xml` and every `x-` extension.
bool is_annotation_keyword(std::string_view key);

}  // namespace quillmere
