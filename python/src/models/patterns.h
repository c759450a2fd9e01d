#pragma once
// What the generated models need to know about a `pattern`.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmere::python {

// Whether Pydantic's default regex engine (a linear-time engine without
// look-around or backreferences, strict about "{") refuses `pattern`, so
// the model must validate it with Python's `re` instead.  Decided by RE2,
// whose syntax is that engine's, plus its stricter braces.
bool pattern_needs_python_re(std::string_view pattern);

// Whether Python's `re` refuses `pattern` for an escape it does not know
// (\p{L}, \x{41}, \z, \e, ...): a pattern both engines refuse cannot be
// checked by the generated model at all.
bool pattern_python_re_refuses(std::string_view pattern);

// Whether `text` matches `pattern` somewhere (search semantics, as Pydantic
// applies patterns); nullopt when the pattern cannot be checked here.
enum class PatternMatch { Matches, Fails, Unknown };
PatternMatch pattern_search(std::string_view pattern, std::string_view text);

// pattern_search with each pattern compiled once.
class PatternCache {
 public:
  PatternCache();
  ~PatternCache();
  PatternCache(const PatternCache&) = delete;
  PatternCache& operator=(const PatternCache&) = delete;
  PatternMatch search(std::string_view pattern, std::string_view text);

 private:
  struct Compiled;
  std::unordered_map<std::string, std::unique_ptr<Compiled>> compiled_;
};

}  // namespace quillmere::python
