#pragma once
// What the generated models need to know about a `pattern`.
#include <string_view>

namespace quillmere::python {

// Whether Pydantic's default regex engine (a linear-time engine without
// look-around or backreferences, strict about "{") refuses `pattern`, so
// the model must validate it with Python's `re` instead.  Decided by RE2,
// whose syntax is that engine's, plus its stricter braces.
bool pattern_needs_python_re(std::string_view pattern);

// Whether `text` matches `pattern` somewhere (search semantics, as Pydantic
// applies patterns); nullopt when the pattern cannot be checked here.
enum class PatternMatch { Matches, Fails, Unknown };
PatternMatch pattern_search(std::string_view pattern, std::string_view text);

}  // namespace quillmere::python
