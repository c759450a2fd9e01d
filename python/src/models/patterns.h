#pragma once
// What the generated models need to know about a `pattern`.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmere::python {

// How a model checks one `pattern`: the text it writes (the pattern itself,
// or a rewrite both engines read the same way) and whether the class
// validates it with Python's `re` instead of Pydantic's default engine.
struct PatternChoice {
  std::string pattern;
  bool python_re = false;
};

// The engine for `pattern`: Pydantic's default one unless the pattern needs
// what only Python's `re` has (look-around, backreferences, long counted
// repetitions); each answer is checked against that engine's own syntax,
// and a pattern its engine refuses is rewritten where a rewrite keeps its
// meaning, else given to the other engine.  nullopt when neither engine
// takes it in any form: the field goes without the constraint.
std::optional<PatternChoice> choose_pattern(std::string_view pattern);

// The pattern as Python's `re` takes it, as written or rewritten; nullopt
// when it does not.  For the fields of a class whose patterns Python checks.
std::optional<std::string> python_re_pattern(std::string_view pattern);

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
