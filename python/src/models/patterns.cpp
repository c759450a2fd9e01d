#include "models/patterns.h"

#include <re2/re2.h>

#include <cctype>
#include <string>

namespace quillmere::python {

namespace {

// A "{" outside a character class that does not open {n}, {n,} or {n,m}:
// Python and RE2 read it as a literal, the default engine refuses it.
bool has_loose_brace(std::string_view p) {
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      continue;
    }
    if (c == '[') {
      in_class = true;
      if (i + 1 < p.size() && p[i + 1] == '^') ++i;
      if (i + 1 < p.size() && p[i + 1] == ']') ++i;
      continue;
    }
    if (c != '{') continue;
    std::size_t j = i + 1;
    std::size_t digits = 0;
    while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j]))) ++j, ++digits;
    if (digits == 0) return true;
    if (j < p.size() && p[j] == ',') {
      ++j;
      while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j]))) ++j;
    }
    if (j >= p.size() || p[j] != '}') return true;
    i = j;
  }
  return false;
}

RE2::Options quiet_options() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

}  // namespace

bool pattern_needs_python_re(std::string_view pattern) {
  if (has_loose_brace(pattern)) return true;
  RE2 re(pattern, quiet_options());
  return !re.ok();
}

PatternMatch pattern_search(std::string_view pattern, std::string_view text) {
  RE2 re(pattern, quiet_options());
  if (!re.ok()) return PatternMatch::Unknown;
  return RE2::PartialMatch(text, re) ? PatternMatch::Matches : PatternMatch::Fails;
}

}  // namespace quillmere::python
