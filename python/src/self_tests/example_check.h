#pragma once
// Whether an example value would pass the generated model's validation, as
// far as this side can tell: kinds, null where the type refuses it, and
// string patterns (checked with the engine the default validator uses).
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "models/patterns.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

// What the example checks of one emission share: the compiled patterns, and
// each object schema's properties in key order, which an example object's
// members (a map in key order) are matched against in one pass.
class PyExampleChecks {
 public:
  struct PropertiesByName {
    std::vector<std::pair<std::string_view, const Property*>> all;
    std::vector<std::string_view> required;  // the required ones' names
  };
  PatternCache& patterns() { return patterns_; }
  const PropertiesByName& properties_by_name(const kind::Object& object);

  // A named schema's check of one value, kept so that the same value met
  // under the same schema again is answered without walking it: what the
  // walk found, the steps it took and how deep it went below the reference.
  // Kept from the second time a schema is met, for values whose walk ran
  // into no limit.
  struct NamedCheck {
    std::size_t seen = 0;
    std::size_t misses = 0;
    std::optional<JsonValue> value;
    std::optional<std::string> problem;
    std::size_t steps = 0;
    std::size_t reach = 0;
  };
  // By the schema's position in a model of `count` schemas.
  NamedCheck& named_check(std::size_t index, std::size_t count) {
    if (named_checks_.size() < count) named_checks_.resize(count);
    return named_checks_[index];
  }

 private:
  PatternCache patterns_;
  std::unordered_map<const kind::Object*, PropertiesByName> by_object_;
  std::vector<NamedCheck> named_checks_;
};

// The reason the example cannot be expected to validate, or nullopt.
std::optional<std::string> py_example_problem(const TypeRef& ref, const JsonValue& example, const ApiModel& model,
                                              PyExampleChecks& checks);
std::optional<std::string> py_example_problem(const TypeRef& ref, const JsonValue& example, const ApiModel& model,
                                              PatternCache& patterns);

}  // namespace quillmere::python
