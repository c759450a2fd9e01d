#include "quillmere/core/typescript_syntax.h"

#include <unicode/uchar.h>

#include <cstddef>

#include "quillmere/core/utf8.h"

namespace quillmere::typescript {

bool is_identifier_name(std::string_view name) {
  if (name.empty() || !utf8::valid(name)) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < name.size()) {
    const auto c = static_cast<UChar32>(utf8::next(name, i));
    bool ok = c == '$' || c == '_';
    if (!ok) {
      ok = first ? u_hasBinaryProperty(c, UCHAR_ID_START)
                 : (u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) || c == 0x200C || c == 0x200D);
    }
    if (!ok) return false;
    first = false;
  }
  return true;
}

}  // namespace quillmere::typescript
