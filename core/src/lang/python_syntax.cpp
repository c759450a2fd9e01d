#include "quillmere/core/python_syntax.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "quillmere/core/utf8.h"

namespace quillmere::python {

bool is_identifier(std::string_view name) {
  if (name.empty() || !utf8::valid(name)) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const auto c = static_cast<UChar32>(utf8::next(name, i));
    const bool ok = first ? (c == '_' || u_hasBinaryProperty(c, UCHAR_XID_START))
                          : u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
    if (!ok) return false;
    first = false;
  }
  return true;
}

bool is_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 35> kKeywords = {
      "False", "None",   "True",    "and",      "as",       "assert", "async",
      "await", "break",  "class",   "continue", "def",      "del",    "elif",
      "else",  "except", "finally", "for",      "from",     "global", "if",
      "import", "in",    "is",      "lambda",   "nonlocal", "not",    "or",
      "pass",  "raise",  "return",  "try",      "while",    "with",   "yield"};
  return std::find(kKeywords.begin(), kKeywords.end(), name) != kKeywords.end();
}

}  // namespace quillmere::python
