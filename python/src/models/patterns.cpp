#include "models/patterns.h"

#include <re2/re2.h>

#include "models/regex_check.h"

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

namespace {

// Which engine a pattern is first meant for: Python's `re` when the
// linear-time syntax (RE2's, close to the default engine's) cannot express
// it or when a counted repetition is long.
bool prefers_python_re(std::string_view pattern) {
  if (default_engine_refuses(pattern)) return true;
  RE2 re(pattern, quiet_options());
  return !re.ok();
}

}  // namespace

std::optional<PatternChoice> choose_pattern(std::string_view pattern) {
  const bool prefer_python = prefers_python_re(pattern);
  const std::optional<std::string> rewritten = rewrite_ecma_pattern(pattern);
  const auto python = [](std::string_view p) -> std::optional<std::string> {
    if (python_re_accepts(p)) return std::string(p);
    if (auto escaped = escape_python_set_warnings(p); escaped && python_re_accepts(*escaped)) return escaped;
    return std::nullopt;
  };
  if (prefer_python) {
    if (python_re_accepts(pattern)) return PatternChoice{std::string(pattern), true};
  } else if (rust_regex_accepts(pattern)) {
    return PatternChoice{std::string(pattern), false};
  }
  // The pattern as written fails the engine it was meant for.
  if (rewritten && rust_regex_accepts(*rewritten)) return PatternChoice{*rewritten, false};
  if (rust_regex_accepts(pattern)) return PatternChoice{std::string(pattern), false};
  if (rewritten)
    if (auto p = python(*rewritten)) return PatternChoice{std::move(*p), true};
  if (auto p = python(pattern)) return PatternChoice{std::move(*p), true};
  return std::nullopt;
}

std::optional<std::string> python_re_pattern(std::string_view pattern) {
  if (python_re_accepts(pattern)) return std::string(pattern);
  for (const auto& candidate : {std::optional<std::string>(std::string(pattern)), rewrite_ecma_pattern(pattern)}) {
    if (!candidate) continue;
    if (python_re_accepts(*candidate)) return candidate;
    if (auto escaped = escape_python_set_warnings(*candidate); escaped && python_re_accepts(*escaped)) return escaped;
  }
  return std::nullopt;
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
