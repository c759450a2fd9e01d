/*
 * Decides whether an example JSON value would pass the generated model's validation of a type, and
 * returns a reason text or nullopt. A Checker walks a TypeRef against the value: ref resolves the
 * reference form, kind dispatches on the schema kind, and null values go through null_value. Each
 * walk spends from a step budget and stops at a depth limit, and it accepts whatever it cannot
 * reach. With a shared PyExampleChecks, named schemas' answers are remembered by schema index, and
 * object members are matched in one merge pass against properties pre-sorted by name. Without one,
 * every check walks afresh and looks properties up one by one.
 */
#include "self_tests/example_check.h"

#include <algorithm>
#include <cmath>

#include "models/patterns.h"
#include "quillmere/core/examples.h"
#include "quillmere/core/overloaded.h"

namespace quillmere::python {

namespace {

using Bindings = OrderedMap<TypeRef>;
using Problem = std::optional<std::string>;

// One empty binding map is handed out by reference wherever a walk continues without type
// arguments, so no map is built per call.
const Bindings& no_bindings() {
  static const Bindings empty;
  return empty;
}

// A string that the type of its format cannot read (a default written as
// free text on a date-time property).
Problem format_problem(PatternCache& patterns, const std::optional<StringFormat>& format, const std::string& text) {
  // A string with no format has nothing to check here.
  if (!format) return std::nullopt;
  // The time-of-day part shared by the date-time and time patterns: hours and minutes, optional
  // seconds with a fraction, and an optional zone. The statics are built once, on the first call.
  static const std::string kTime = R"(\d{2}:\d{2}(:\d{2}(\.\d+)?)?([Zz]|[+-]\d{2}(:?\d{2})?)?)";
  // The view points either at one of the static strings or at a literal, so it stays valid after
  // the switch.
  std::string_view pattern;
  static const std::string date_time = "^\\d{4}-\\d{2}-\\d{2}([Tt ]" + kTime + ")?$";
  static const std::string time = "^" + kTime + "$";
  switch (*format) {
    case StringFormat::DateTime: pattern = date_time; break;
    case StringFormat::Date: pattern = "^\\d{4}-\\d{2}-\\d{2}$"; break;
    case StringFormat::Time: pattern = time; break;
    case StringFormat::Duration: pattern = "^-?P[0-9YMWDTHS.]*$"; break;
    case StringFormat::Uuid: pattern = "^[0-9a-fA-F]{8}-?([0-9a-fA-F]{4}-?){3}[0-9a-fA-F]{12}$"; break;
    // Formats not listed here count as readable.
    default: return std::nullopt;
  }
  // Only a definite match clears the text, so a Fails or an Unknown answer from the cache both
  // report the problem.
  if (patterns.search(pattern, text) == PatternMatch::Matches) return std::nullopt;
  return "the example is no valid value of its string format";
}

// The byte order of two keys, as std::string orders them (only the sign
// counts), compared in place: keys are short, and most differ early.
int key_order(std::string_view a, std::string_view b) {
  // Traced: "ab" against "abc" finds no differing byte in the first two, then the shorter size
  // gives -1. Bytes compare as unsigned char, which matches std::string's char_traits order.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A walk bounded in depth and in steps: what it cannot reach it accepts.
class Checker {
 public:
  // A null `shared` selects the mode without remembered answers. Each Checker starts with its own
  // step budget, so every py_example_problem call gets a fresh one.
  Checker(const ApiModel& model, PatternCache& patterns, PyExampleChecks* shared)
      : model_(model), patterns_(patterns), shared_(shared) {}

  // Every reference costs one step and raises deepest_ if needed. Past kMaxDepth, or with no steps
  // left, it counts a limit hit and accepts.
  Problem ref(const TypeRef& r, const JsonValue& v, const Bindings& b, std::size_t depth) {
    if (depth > kMaxDepth || steps_ == 0) {
      ++limit_hits_;
      return std::nullopt;
    }
    if (depth > deepest_) deepest_ = depth;
    --steps_;
    return std::visit(
        Overloaded{
            [&](const NamedRef& n) -> Problem {
              const std::size_t index = model_.schemas.index_of(n.name);
              // A name the model does not hold is accepted.
              if (index == OrderedMap<Schema>::npos) return std::nullopt;
              const Schema& s = model_.schemas.entry(index).second;
              // A named schema is walked with empty bindings. With a shared record it goes through
              // named, which may answer from a kept result.
              return shared_ ? named(s, index, v, depth) : kind(s.kind, v, no_bindings(), depth + 1);
            },
            [&](const InlineRef& i) { return kind(i.schema->kind, v, b, depth + 1); },
            [&](const TypeInstance& t) -> Problem {
              // An instance walks its target schema with the instance's own arguments as bindings.
              // An unknown target is accepted.
              const Schema* s = model_.schemas.find(t.target);
              return s ? kind(s->kind, v, t.args, depth + 1) : std::nullopt;
            },
        },
        r.v);
  }

 private:
  // The depth grows by one for each nested ref or kind call.
  static constexpr std::size_t kMaxDepth = 400;
  // A schema whose values differ this often from the one kept (a schema on
  // a cycle, whose examples differ by path) is no longer compared.
  static constexpr std::size_t kMaxMisses = 8;

  // A named schema's check through the shared record: a value equal to the
  // kept one, met where the kept walk's depth and steps fit again, has the
  // kept answer, since the walk depends on nothing else.
  Problem named(const Schema& s, std::size_t index, const JsonValue& v, std::size_t depth) {
    // named_check first grows the record vector to the model's schema count, so `index` is always
    // in range there.
    PyExampleChecks::NamedCheck& kept = shared_->named_check(index, model_.schemas.size());
    if (kept.value) {
      // A kept answer is reused only if the misses are under kMaxMisses, the kept reach still fits
      // under kMaxDepth from here, and enough steps remain. The shortcut therefore hits no limit
      // that a fresh walk would have hit. Example: a reach of 10 at depth 395 gives 405, which
      // exceeds 400, so the value is walked instead.
      if (kept.misses < kMaxMisses && depth + kept.reach <= kMaxDepth && kept.steps <= steps_) {
        if (*kept.value == v) {
          // Spends the kept walk's steps and depth, so the budget and deepest_ move as if the
          // value had been walked.
          steps_ -= kept.steps;
          if (depth + kept.reach > deepest_) deepest_ = depth + kept.reach;
          return kept.problem;
        }
        // A different value counts as a miss. After kMaxMisses misses, values are no longer
        // compared.
        ++kept.misses;
      }
      // A kept record that cannot be used is left in place, and the value is walked without
      // replacing it.
      return kind(s.kind, v, no_bindings(), depth + 1);
    }
    // The first meeting with a schema only walks. The record is taken from the second meeting on,
    // so a schema met once costs no copy of the value.
    if (++kept.seen < 2) return kind(s.kind, v, no_bindings(), depth + 1);
    // deepest_ is reset to this depth so that, after the walk, deepest_ minus depth is this walk's
    // own reach. The outer maximum is restored just after.
    const std::size_t steps = steps_, hits = limit_hits_, outer_deepest = deepest_;
    deepest_ = depth;
    Problem problem = kind(s.kind, v, no_bindings(), depth + 1);
    const std::size_t reach = deepest_ - depth;
    if (outer_deepest > deepest_) deepest_ = outer_deepest;
    // Only a walk that hit no limit is kept, because a cut-short answer depends on the budget left
    // at the time. The steps taken are the saved count minus the remaining one.
    if (limit_hits_ == hits) {
      kept.value = v;
      kept.problem = problem;
      kept.steps = steps - steps_;
      kept.reach = reach;
    }
    return problem;
  }

  static bool is_number(const JsonValue& v) {
    return std::holds_alternative<std::uint64_t>(v.v) || std::holds_alternative<std::int64_t>(v.v) ||
           std::holds_alternative<double>(v.v);
  }
  // Precondition: v holds one of the three numeric alternatives, since std::get throws otherwise.
  // Callers check this first.
  static double number_of(const JsonValue& v) {
    if (const auto* u = std::get_if<std::uint64_t>(&v.v)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<std::int64_t>(&v.v)) return static_cast<double>(*i);
    return std::get<double>(v.v);
  }
  static Problem mismatch(std::string_view what) {
    return "the example is not " + std::string(what);
  }
  static Problem bounds(const NumericConstraints& c, const JsonValue& v) {
    const double x = number_of(v);
    // Inclusive bounds refuse values strictly outside them, and exclusive bounds refuse equality
    // too. Example: with exclusive_minimum 0, x = 0 is outside.
    if ((c.minimum && x < c.minimum->as_double()) || (c.maximum && x > c.maximum->as_double()) ||
        (c.exclusive_minimum && x <= c.exclusive_minimum->as_double()) ||
        (c.exclusive_maximum && x >= c.exclusive_maximum->as_double()))
      return "the example is outside the numeric bounds";
    // multipleOf is checked only when it is positive, with a tolerance of 1e-9 on the quotient.
    // Example: 0.3 / 0.1 is about 2.9999999999999996, off by about 4e-16, so it passes.
    if (c.multiple_of && c.multiple_of->as_double() > 0) {
      const double q = x / c.multiple_of->as_double();
      if (std::fabs(q - std::round(q)) > 1e-9) return "the example is no multiple of multipleOf";
    }
    return std::nullopt;
  }

  // Nullable, any and null kinds admit null. Unions admit it if one variant does, aliases and
  // bound parameters defer to their target, and enums admit it if a listed value is null. Every
  // other kind refuses it.
  Problem null_value(const TypeKind& k, const Bindings& b, std::size_t depth) {
    if (depth > kMaxDepth) {
      ++limit_hits_;
      return std::nullopt;
    }
    if (depth > deepest_) deepest_ = depth;
    const JsonValue null;
    const auto any_variant = [&](const std::vector<TypeRef>& variants) -> Problem {
      for (const auto& variant : variants)
        if (!ref(variant, null, b, depth + 1)) return std::nullopt;
      return "the example holds null where the type admits none";
    };
    return std::visit(
        Overloaded{
            [](const kind::Nullable&) -> Problem { return std::nullopt; },
            [](const kind::Any&) -> Problem { return std::nullopt; },
            [](const kind::Null&) -> Problem { return std::nullopt; },
            [&](const kind::OneOf& o) { return any_variant(o.variants); },
            [&](const kind::AnyOf& o) { return any_variant(o.variants); },
            [&](const kind::Alias& a) { return ref(a.target, null, b, depth + 1); },
            [&](const kind::Enum& e) -> Problem {
              for (const auto& variant : e.variants)
                if (variant.value.is_null()) return std::nullopt;
              return "the example holds null where the type admits none";
            },
            [&](const kind::TypeParam& p) -> Problem {
              const TypeRef* bound = b.find(p.name);
              // An unbound type parameter accepts null.
              return bound ? ref(*bound, null, no_bindings(), depth + 1) : std::nullopt;
            },
            [](const auto&) -> Problem { return "the example holds null where the type admits none"; },
        },
        k.v);
  }

  Problem kind(const TypeKind& k, const JsonValue& v, const Bindings& b, std::size_t depth) {
    if (depth > kMaxDepth) {
      ++limit_hits_;
      return std::nullopt;
    }
    if (depth > deepest_) deepest_ = depth;
    // Null is settled before the dispatch, so no handler below sees a null value.
    if (v.is_null()) return null_value(k, b, depth);
    return std::visit(
        Overloaded{
            [&](const kind::Bool&) -> Problem {
              return std::holds_alternative<bool>(v.v) ? std::nullopt : mismatch("a boolean");
            },
            [&](const kind::Integer& i) -> Problem {
              // Only the two integer alternatives pass, so a double such as 3.0 is a mismatch
              // here.
              const bool integral = std::holds_alternative<std::uint64_t>(v.v) || std::holds_alternative<std::int64_t>(v.v);
              return integral ? bounds(i.constraints, v) : mismatch("an integer");
            },
            [&](const kind::Number& n) -> Problem {
              return is_number(v) ? bounds(n.constraints, v) : mismatch("a number");
            },
            [&](const kind::String& s) -> Problem {
              const auto* text = std::get_if<std::string>(&v.v);
              if (!text) return mismatch("a string");
              // The format is checked before the pattern, and the first problem found is returned.
              if (auto p = format_problem(patterns_, s.format, *text)) return p;
              if (!s.constraints.pattern) return std::nullopt;
              switch (patterns_.search(*s.constraints.pattern, *text)) {
                case PatternMatch::Matches: return std::nullopt;
                case PatternMatch::Fails: return "the example does not match the pattern of a string";
                // A pattern the engine cannot decide is reported, not accepted.
                case PatternMatch::Unknown: return "the example cannot be checked against the pattern of a string";
              }
              return std::nullopt;
            },
            [&](const kind::Array& a) -> Problem {
              const auto* items = std::get_if<JsonValue::Array>(&v.v);
              if (!items) return mismatch("an array");
              // The first item with a problem ends the walk with that problem.
              for (const auto& item : *items)
                if (auto p = ref(a.items, item, b, depth + 1)) return p;
              return std::nullopt;
            },
            [&](const kind::Object& o) -> Problem {
              const auto* members = std::get_if<JsonValue::Object>(&v.v);
              if (!members) return mismatch("an object");
              const auto* extra = std::get_if<AdditionalProperties::Schema>(&o.additional.v);
              // Without a shared record, each property is looked up by name. Members with no
              // property and no additional-properties schema are accepted.
              if (!shared_) {
                for (const auto& [name, p] : o.properties)
                  if (p.required && !members->contains(name)) return "the example lacks a required property";
                for (const auto& [key, member] : *members) {
                  const Property* p = o.properties.find(key);
                  if (p) {
                    if (auto problem = ref(p->schema, member, b, depth + 1)) return problem;
                  } else if (extra) {
                    if (auto problem = ref(extra->schema, member, b, depth + 1)) return problem;
                  }
                }
                return std::nullopt;
              }
              // Both in key order: each member's property is found by
              // walking the properties alongside.
              const PyExampleChecks::PropertiesByName& by_name = shared_->properties_by_name(o);
              // Example: required ["a","c"] with members {"a","b","c"}. "a" matches at once; for
              // "c" the iterator moves past "a" and "b" and stops on an equal key. The iterator
              // never moves back, which relies on both lists being in key order.
              auto member_at = members->begin();
              for (const std::string_view name : by_name.required) {
                int order = 1;
                while (member_at != members->end() && (order = key_order(member_at->first, name)) < 0) ++member_at;
                // Reaching the end, or a key beyond the name, means the required property is
                // absent.
                if (member_at == members->end() || order != 0)
                  return "the example lacks a required property";
              }
              // The second merge advances the property iterator past smaller names for each
              // member. An equal name yields the property, and anything else falls to the
              // additional-properties schema or is accepted.
              auto next = by_name.all.begin();
              for (const auto& [key, member] : *members) {
                int order = 1;
                while (next != by_name.all.end() && (order = key_order(next->first, key)) < 0) ++next;
                const Property* p = next != by_name.all.end() && order == 0 ? next->second : nullptr;
                if (p) {
                  if (auto problem = ref(p->schema, member, b, depth + 1)) return problem;
                } else if (extra) {
                  if (auto problem = ref(extra->schema, member, b, depth + 1)) return problem;
                }
              }
              return std::nullopt;
            },
            [&](const kind::Enum& e) -> Problem {
              // A matching enum value still fails if it is a list or an object. An integer or
              // string base re-checks it, so a value of the wrong JSON type is refused.
              for (const auto& variant : e.variants)
                if (variant.value == v) {
                  if (std::holds_alternative<JsonValue::Array>(v.v) || std::holds_alternative<JsonValue::Object>(v.v))
                    return "the example is a list or object enum value, which the model cannot hold";
                  // A value of another type than the enum's (a string in an
                  // integer enum) is no member of the generated class.
                  if (e.base->get_if<kind::Integer>() || e.base->get_if<kind::String>())
                    return kind(*e.base, v, b, depth + 1);
                  return std::nullopt;
                }
              // An enum with no listed values is checked against its base kind alone.
              return e.variants.empty() ? kind(*e.base, v, b, depth + 1) : mismatch("an enum value");
            },
            [&](const kind::OneOf& o) -> Problem {
              // A tag that a round trip would drop is reported before any variant is tried.
              if (o.discriminator)
                if (auto p = dropped_tag(*o.discriminator, v)) return p;
              return first_fit(o.variants, v, b, depth);
            },
            [&](const kind::AnyOf& o) { return first_fit(o.variants, v, b, depth); },
            [&](const kind::AllOf& o) -> Problem {
              // Every part must accept, and the first failing part's problem is returned.
              for (const auto& part : o.parts)
                if (auto p = ref(part, v, b, depth + 1)) return p;
              return std::nullopt;
            },
            [&](const kind::Alias& a) { return ref(a.target, v, b, depth + 1); },
            [&](const kind::Nullable& n) { return kind(*n.inner, v, b, depth + 1); },
            [](const kind::Any&) -> Problem { return std::nullopt; },
            [](const kind::Never&) -> Problem { return "the type admits no value"; },
            [](const kind::Null&) -> Problem { return mismatch("null"); },
            [&](const kind::Tuple& t) -> Problem {
              const auto* items = std::get_if<JsonValue::Array>(&v.v);
              if (!items) return mismatch("an array");
              // A tuple needs exactly as many items as it has positions.
              if (items->size() != t.items.size()) return "the example has the wrong number of tuple items";
              for (std::size_t i = 0; i < items->size(); ++i)
                if (auto p = ref(t.items[i], (*items)[i], b, depth + 1)) return p;
              return std::nullopt;
            },
            [&](const kind::TypeParam& p) -> Problem {
              const TypeRef* bound = b.find(p.name);
              // The bound reference is walked with empty bindings.
              return bound ? ref(*bound, v, no_bindings(), depth + 1) : std::nullopt;
            },
        },
        k.v);
  }

  // A discriminated union reads the tag of a dumped value from the dump:
  // a variant whose model has no field for the tag drops it, and the value
  // no longer validates after a round trip.
  Problem dropped_tag(const Discriminator& d, const JsonValue& v) const {
    const auto* members = std::get_if<JsonValue::Object>(&v.v);
    const auto member = members ? members->find(d.property_name) : JsonValue::Object::const_iterator{};
    // Anything other than an object with the tag member is accepted here.
    if (!members || member == members->end()) return std::nullopt;
    const auto* tag = std::get_if<std::string>(&member->second.v);
    if (!tag) return std::nullopt;
    const std::string* target = d.mapping.find(*tag);
    // The tag is mapped through the discriminator's mapping when it is listed there; otherwise the
    // tag itself is taken as the schema name.
    const Schema* variant = model_.schemas.find(target ? *target : *tag);
    // An unknown variant schema, or one that declares the tag property, raises no problem.
    if (!variant || declares_property(variant->kind, d.property_name, model_)) return std::nullopt;
    return "the variant the example's tag selects has no field for the tag, so a round trip drops it";
  }

  // The first variant that accepts wins. If none accepts, the first variant's problem is returned,
  // and an empty list accepts.
  Problem first_fit(const std::vector<TypeRef>& variants, const JsonValue& v, const Bindings& b, std::size_t depth) {
    Problem first;
    for (const auto& variant : variants) {
      Problem p = ref(variant, v, b, depth + 1);
      if (!p) return std::nullopt;
      if (!first) first = std::move(p);
    }
    return variants.empty() ? std::nullopt : first;
  }

  const ApiModel& model_;
  PatternCache& patterns_;
  PyExampleChecks* shared_;
  // One budget covers the whole walk of one Checker, across every branch.
  std::size_t steps_ = 1'000'000;
  std::size_t limit_hits_ = 0;  // walks cut short by the depth or the steps
  std::size_t deepest_ = 0;     // the deepest level the walk has entered
};

}  // namespace

std::optional<std::string> py_example_problem(const TypeRef& ref, const JsonValue& example, const ApiModel& model,
                                              PatternCache& patterns) {
  // A null example is reported as missing before any walk starts.
  if (example.is_null()) return "the schema has no example value";
  Checker checker(model, patterns, nullptr);
  return checker.ref(ref, example, no_bindings(), 0);
}

std::optional<std::string> py_example_problem(const TypeRef& ref, const JsonValue& example, const ApiModel& model,
                                              PyExampleChecks& checks) {
  if (example.is_null()) return "the schema has no example value";
  // The shared record's pattern cache is used, so patterns compiled for earlier examples are
  // reused.
  Checker checker(model, checks.patterns(), &checks);
  return checker.ref(ref, example, no_bindings(), 0);
}

// Entries are keyed by the object kind's address and built on first request. Their views and
// pointers refer into that object's properties, so the object must outlive the record.
const PyExampleChecks::PropertiesByName& PyExampleChecks::properties_by_name(const kind::Object& object) {
  auto [it, inserted] = by_object_.try_emplace(&object);
  if (inserted) {
    auto& all = it->second.all;
    all.reserve(object.properties.size());
    for (const auto& [name, property] : object.properties) all.emplace_back(name, &property);
    // Sorting by string_view uses byte order, the same order as key_order. The required list is
    // filled from the sorted list, so it is sorted too.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, property] : all)
      if (property->required) it->second.required.push_back(name);
  }
  return it->second;
}

}  // namespace quillmere::python
