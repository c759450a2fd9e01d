#include "models/patterns.h"

#include <re2/re2.h>

#include <cctype>
#include <string>

namespace quillmere::python {

namespace {

// What the default engine refuses although RE2 takes it: a "{" outside a
// character class that does not open {n}, {n,} or {n,m} (Python and RE2 read
// it as a literal), and a counted repetition of 100 or more, which over the
// engine's Unicode classes ("\\w{1,255}") outgrows its size limit.
bool default_engine_refuses(std::string_view p) {
  bool in_class = false;
  const auto number = [&](std::size_t& j) {
    std::size_t value = 0, digits = 0;
    while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j]))) {
      if (value < 1000000) value = value * 10 + static_cast<std::size_t>(p[j] - '0');
      ++j;
      ++digits;
    }
    return std::pair{digits, value};
  };
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      ++i;
      // \p{L}, \x{41}: a brace that belongs to the escape.
      if (i + 1 < p.size() && p[i + 1] == '{' && std::string_view("pPxuN").find(p[i]) != std::string_view::npos) {
        const std::size_t close = p.find('}', i + 2);
        if (close == std::string_view::npos) return true;
        i = close;
      }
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
    const auto [digits, low] = number(j);
    if (digits == 0) return true;
    std::size_t high = low;
    if (j < p.size() && p[j] == ',') {
      ++j;
      high = number(j).second;
    }
    if (j >= p.size() || p[j] != '}') return true;
    if (low >= 100 || high >= 100) return true;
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
  if (default_engine_refuses(pattern)) return true;
  RE2 re(pattern, quiet_options());
  return !re.ok();
}

bool pattern_python_re_refuses(std::string_view pattern) {
  // The letters Python's re knows after a backslash, in and out of classes
  // (A, b, B and Z only outside, where they are harmless to allow here).
  static constexpr std::string_view kKnown = "abfnrtvxuUNABdDsSwWZ";
  for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '\\') continue;
    const char next = pattern[++i];
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    if (letter && kKnown.find(next) == std::string_view::npos) return true;
    if ((next == 'x' || next == 'u' || next == 'U') && i + 1 < pattern.size() && pattern[i + 1] == '{') return true;
  }
  return false;
}

PatternMatch pattern_search(std::string_view pattern, std::string_view text) {
  RE2 re(pattern, quiet_options());
  if (!re.ok()) return PatternMatch::Unknown;
  return RE2::PartialMatch(text, re) ? PatternMatch::Matches : PatternMatch::Fails;
}

}  // namespace quillmere::python

namespace quillmere::python {

struct PatternCache::Compiled {
  explicit Compiled(std::string_view pattern) : re(pattern, quiet_options()) {}
  RE2 re;
};

PatternCache::PatternCache() = default;
PatternCache::~PatternCache() = default;

PatternMatch PatternCache::search(std::string_view pattern, std::string_view text) {
  auto it = compiled_.find(std::string(pattern));
  if (it == compiled_.end())
    it = compiled_.emplace(std::string(pattern), std::make_unique<Compiled>(pattern)).first;
  const RE2& re = it->second->re;
  if (!re.ok()) return PatternMatch::Unknown;
  return RE2::PartialMatch(text, re) ? PatternMatch::Matches : PatternMatch::Fails;
}

}  // namespace quillmere::python
