#pragma once
// TypeScript's (ECMAScript's) lexical rules, in one place: what the naming
// service checks for `preserve` method names and what the TypeScript
// emitter writes names and literals by.
#include <string_view>

namespace quillmere::typescript {

// An IdentifierName: ID_Start, "$" or "_", then ID_Continue, "$", ZWNJ or
// ZWJ; the text must be valid UTF-8.  Reserved words are IdentifierNames
// (valid as property and method names).
bool is_identifier_name(std::string_view name);

}  // namespace quillmere::typescript
