#pragma once
// Unicode character classes shared by the case conversions and the
// operation-name rules.

namespace quillmere {

// Alphabetic (Unicode Alphabetic property) or numeric (Nd, Nl, No).
bool is_alphanumeric(char32_t c);

}  // namespace quillmere
