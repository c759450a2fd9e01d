// Example values.  The walk follows the model's own nesting; named references
// are cut by a guard of the names on the current path, and the walk stops at
// a fixed depth of references, so a long chain of schemas that each require
// the next one cannot exhaust the stack.
#include "quillmere/core/examples.h"
#include "quillmere/core/references.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "quillmere/core/strong_components.h"

namespace quillmere {

namespace {

using Bindings = OrderedMap<TypeRef>;

const Bindings& no_bindings() {
  static const Bindings empty;
  return empty;
}

// Examples are built in full at every reference, so a chain of schemas that
// each use the next one twice, or a huge min_items or min_length, would grow
// without bound.  Every value made is charged to a budget; once it is spent,
// what remains to be built is null.  Real schemas stay far below it.
constexpr std::size_t kExampleBudget = std::size_t{1} << 20;

// The budget of all examples of one document together.  The largest real
// documents spend well under one example's budget on all their examples.
constexpr std::size_t kDocumentExampleBudget = 4 * kExampleBudget;

// A shared example is kept only while it is small, and all of them together
// stay within one example's budget, so the copies kept stay bounded.
constexpr std::size_t kMaxSharedCost = std::size_t{1} << 14;
constexpr std::size_t kSharedBudget = kExampleBudget;

// How many references deep the walks below go.  A document's own nesting is
// bounded well below this, so only a chain of named schemas (each one
// referring to the next) reaches it; past it the walk answers as it does for
// a cycle.  Every level costs a few recursive frames.
constexpr std::size_t kMaxReferenceDepth = 1000;

// The example of a named schema as its build left it, with what the build
// needed: the budget it spent and how many references deep it went.
struct SharedExample {
  JsonValue value;
  std::size_t cost = 0;
  std::size_t reach = 0;
};

}  // namespace

// The walk's state.  A named schema's example depends on the schemas on the
// current path (a reference back into one of them is null), the depth, and
// the budget left.  A schema on no cycle of references meets none of the
// schemas on any path that leads to it (such a schema would lead back to
// it), so its example, built once without running out of budget or depth,
// is the same wherever the budget and depth suffice for it again: the
// builder keeps it and charges its cost on each use.
struct ExampleBuilder::State {
  const ApiModel& model;
  std::vector<char> building;  // by schema position: on the current path
  std::size_t budget = kExampleBudget;
  std::size_t depth = 0;    // references entered on the current path
  std::size_t deepest = 0;  // the deepest reference met by the current build
  std::size_t cuts = 0;     // builds cut short by the budget or the depth
  // accepts_null of array item types already asked about, by address.
  std::unordered_map<const TypeRef*, bool> item_accepts_null{};
  // By schema position: the discriminator property and tag value that a
  // variant of a discriminated union carries in its own example, for the
  // variants a mapping names that do not declare the property themselves.
  struct Tag {
    std::string_view property;
    std::string_view value;
  };
  std::vector<std::optional<Tag>> mapped_tags;

  // Sharing, for a builder; empty for a single example.
  std::vector<char> shareable;  // by schema position: on no cycle, used elsewhere
  std::vector<std::optional<SharedExample>> shared;
  std::size_t shared_budget = kSharedBudget;
  std::size_t document_budget = kExampleBudget;
  std::size_t spent = 0;
  bool top = false;                       // the next reference starts an example
  const JsonValue* top_kept = nullptr;    // that example, when it is shared
  JsonValue last;                         // that example, when it is not

  explicit State(const ApiModel& m) : model(m), building(m.schemas.size(), 0) {}

  // Takes `units` from the budget; false (and the budget spent) when short.
  bool charge(std::size_t units) {
    if (units > budget) {
      budget = 0;
      ++cuts;
      return false;
    }
    budget -= units;
    return true;
  }
};

namespace {

using ExampleContext = ExampleBuilder::State;

JsonValue example_for_ref(const TypeRef& ref, ExampleContext& cx, const Bindings& bindings);
JsonValue example_for_kind(const TypeKind& kind, ExampleContext& cx, const Bindings& bindings);

// Integer examples are computed on 128 bits, so no step can overflow;
// only a value that a JSON integer of the model holds (from -2^63 up to
// 2^64 - 1) becomes the example.
using Wide = __int128;

constexpr Wide kLowestInteger = -(Wide{1} << 63);
constexpr Wide kHighestInteger = (Wide{1} << 64) - 1;

// A double bound rounded to a whole number by `round` and converted
// saturating a little past the range a JSON integer holds, so a bound
// beyond it still leaves no integer on its far side; NaN is 0.
template <class Round>
Wide wide_whole(double x, Round round) {
  constexpr double kLimit = 73786976294838206464.0;  // 2^66, exactly representable
  if (std::isnan(x)) return 0;
  const double r = round(x);
  if (r >= kLimit) return Wide{1} << 66;
  if (r <= -kLimit) return -(Wide{1} << 66);
  return static_cast<Wide>(r);
}

// An exact integer bound as it is; a float bound rounded by `round`.
template <class Round>
Wide wide_bound(const NumericBound& b, Round round) {
  if (const auto* u = b.as_unsigned()) return static_cast<Wide>(*u);
  if (const auto* i = b.as_signed()) return static_cast<Wide>(*i);
  return wide_whole(b.as_double(), round);
}

Wide ceil_whole(const NumericBound& b) { return wide_bound(b, [](double x) { return std::ceil(x); }); }
Wide floor_whole(const NumericBound& b) { return wide_bound(b, [](double x) { return std::floor(x); }); }

// Rounds towards minus infinity to a multiple of `divisor` (> 0).
Wide floor_multiple(Wide value, Wide divisor) {
  Wide rest = value % divisor;  // sign of value
  if (rest < 0) rest += divisor;
  return value - rest;
}

JsonValue integer_example(const NumericConstraints& c) {
  // The lowest integer both lower bounds admit (0 when there is none).
  std::optional<Wide> low;
  if (c.minimum) low = ceil_whole(*c.minimum);
  if (c.exclusive_minimum) {
    const Wide above = floor_whole(*c.exclusive_minimum) + 1;
    if (!low || above > *low) low = above;
  }
  // Every integer the model holds lies above a lower bound below them all.
  Wide value = std::max(low.value_or(0), kLowestInteger);
  // The divisor is the nearest whole number (halves away from zero); one
  // below 1 asks for nothing an integer can meet more easily, and is
  // ignored.
  const Wide divisor =
      c.multiple_of ? wide_bound(*c.multiple_of, [](double x) { return std::round(x); }) : 0;
  if (divisor >= 1) {
    const Wide below = floor_multiple(value, divisor);
    if (below != value) value = below + divisor;  // -7 with 5 gives -5
  }
  // An upper bound below the value (0 when no lower bound is given) takes
  // the value down to the largest multiple under it.
  std::optional<Wide> top;
  if (c.maximum) top = floor_whole(*c.maximum);
  if (c.exclusive_maximum) {
    const Wide below = ceil_whole(*c.exclusive_maximum) - 1;
    if (!top || below < *top) top = below;
  }
  if (top) top = std::min(*top, kHighestInteger);
  if (top && value > *top) value = divisor >= 1 ? floor_multiple(*top, divisor) : *top;
  // Bounds that leave no integer (or no multiple) between them, or none the
  // model holds, give no example.
  if (low && value < *low) return JsonValue(nullptr);
  if (value < kLowestInteger || value > kHighestInteger) return JsonValue(nullptr);
  if (value < 0) return JsonValue(static_cast<std::int64_t>(value));
  return JsonValue(static_cast<std::uint64_t>(value));
}

// JSON has no negative zero: a reader gives 0 back for -0, and a language
// that tells the two apart (JavaScript's deep equality does) then sees an
// example's round trip change it.  Every zero an example holds is 0.
double without_negative_zero(double x) { return x == 0 ? 0.0 : x; }

// A value from the document (an enum value, a default) as an example holds
// it: with each negative zero, at any depth, made 0.
JsonValue without_negative_zero(JsonValue value) {
  std::vector<JsonValue*> pending{&value};
  while (!pending.empty()) {
    JsonValue* v = pending.back();
    pending.pop_back();
    if (auto* d = std::get_if<double>(&v->v)) {
      *d = without_negative_zero(*d);
    } else if (auto* items = std::get_if<JsonValue::Array>(&v->v)) {
      for (JsonValue& item : *items) pending.push_back(&item);
    } else if (auto* members = std::get_if<JsonValue::Object>(&v->v)) {
      for (auto& [key, member] : *members) pending.push_back(&member);
    }
  }
  return value;
}

std::optional<double> as_double(const std::optional<NumericBound>& b) {
  if (!b) return std::nullopt;
  return b->as_double();
}

JsonValue number_example(const NumericConstraints& bounds) {
  struct {
    std::optional<double> minimum, maximum, exclusive_minimum, exclusive_maximum, multiple_of;
  } c{as_double(bounds.minimum), as_double(bounds.maximum), as_double(bounds.exclusive_minimum),
      as_double(bounds.exclusive_maximum), as_double(bounds.multiple_of)};
  double value = 0.0;
  // The stronger lower bound decides where the value starts.
  if (c.minimum && !(c.exclusive_minimum && *c.exclusive_minimum >= *c.minimum)) {
    value = *c.minimum;
  } else if (c.exclusive_minimum) {
    value = std::floor(*c.exclusive_minimum) + 1.0;
  }
  const double step = c.multiple_of && *c.multiple_of > 0 ? *c.multiple_of : 0.0;
  if (step > 0) {
    value = std::ceil(value / step) * step;
    if (c.exclusive_minimum && value <= *c.exclusive_minimum) value += step;
  }
  // Upper bounds: the largest multiple under them, else the bound itself or
  // a point below an exclusive one (halfway from a lower bound when given).
  if (c.maximum && value > *c.maximum) value = step > 0 ? std::floor(*c.maximum / step) * step : *c.maximum;
  if (c.exclusive_maximum && value >= *c.exclusive_maximum) {
    const double bound = *c.exclusive_maximum;
    if (step > 0) {
      value = (std::ceil(bound / step) - 1) * step;
    } else if (c.minimum || c.exclusive_minimum) {
      const double low = c.minimum ? *c.minimum : *c.exclusive_minimum;
      value = low + (bound - low) / 2;
    } else {
      value = bound - 1.0;
    }
  }
  if (!std::isfinite(value)) return JsonValue(nullptr);
  // Bounds that leave no number (or no multiple found) between them give
  // no example.
  if ((c.minimum && value < *c.minimum) || (c.exclusive_minimum && value <= *c.exclusive_minimum) ||
      (c.maximum && value > *c.maximum) || (c.exclusive_maximum && value >= *c.exclusive_maximum))
    return JsonValue(nullptr);
  // A multiple rounded up from below zero (-5 to a multiple of 10), or a
  // bound written as -0, is a negative zero.
  return JsonValue(without_negative_zero(value));
}

// `preferred`, or the length bound it lies beyond.
std::uint32_t bounded_length(std::uint32_t preferred, const StringConstraints& c) {
  std::uint32_t n = preferred;
  if (c.min_length && *c.min_length > n) n = *c.min_length;
  if (c.max_length && *c.max_length < n) n = *c.max_length;
  return n;
}

// n characters: "x" repeated, "string" for 6.
JsonValue filler_text(std::uint32_t n, ExampleContext& cx) {
  if (n == 6) return JsonValue("string");
  if (!cx.charge(n)) return JsonValue(nullptr);
  return JsonValue(std::string(n, 'x'));
}

// n characters: `head`, "x" repeated, `tail` (n >= their sizes together).
JsonValue padded_text(std::uint32_t n, std::string_view head, std::string_view tail,
                      ExampleContext& cx) {
  if (!cx.charge(n)) return JsonValue(nullptr);
  std::string text(head);
  text.append(n - head.size() - tail.size(), 'x');
  text += tail;
  return JsonValue(std::move(text));
}

// The fixed text of a format, when its length lies outside the length
// bounds: a text of the format with the length the bounds ask for where one
// is easily made, else plain filler (these formats are plain strings to both
// emitters, checked for their length only).  Dates, times, durations and
// UUIDs keep their fixed text: no other length is of their form, and the
// emitters check the length of none of them against such bounds.
JsonValue bounded_format_text(StringFormat format, std::string_view fixed,
                              const StringConstraints& c, ExampleContext& cx) {
  const std::uint32_t n = bounded_length(static_cast<std::uint32_t>(fixed.size()), c);
  if (n == fixed.size()) return JsonValue(std::string(fixed));
  switch (format) {
    case StringFormat::Email:
      // Local parts padded before a reserved domain; below 8 characters no
      // address the emitters accept is short enough.
      if (n >= 13) return padded_text(n, "", "@example.com", cx);
      if (n >= 8) return padded_text(n, "", "@a.test", cx);
      return JsonValue(nullptr);
    case StringFormat::Hostname:
      if (n > 11) return padded_text(n, "", "example.com", cx);
      return filler_text(n, cx);
    case StringFormat::Uri:
    case StringFormat::UriReference:
      if (n >= 20) return padded_text(n, "https://example.com/", "", cx);
      return filler_text(n, cx);
    case StringFormat::Ipv4:
    case StringFormat::Ipv6:
    case StringFormat::Byte:
    case StringFormat::Binary:
    case StringFormat::Password: return filler_text(n, cx);
    case StringFormat::DateTime:
    case StringFormat::Date:
    case StringFormat::Time:
    case StringFormat::Duration:
    case StringFormat::Uuid: return JsonValue(std::string(fixed));
  }
  return JsonValue(std::string(fixed));
}

JsonValue string_example(const kind::String& s, ExampleContext& cx) {
  const StringConstraints& c = s.constraints;
  if (c.min_length && c.max_length && *c.min_length > *c.max_length) return JsonValue(nullptr);
  if (s.format) {
    std::string_view fixed;
    switch (*s.format) {
      case StringFormat::DateTime: fixed = "2024-01-01T00:00:00Z"; break;
      case StringFormat::Date: fixed = "2024-01-01"; break;
      case StringFormat::Time: fixed = "00:00:00"; break;
      case StringFormat::Duration: fixed = "P1D"; break;
      case StringFormat::Email: fixed = "user@example.com"; break;
      case StringFormat::Hostname: fixed = "example.com"; break;
      case StringFormat::Ipv4: fixed = "192.0.2.1"; break;
      case StringFormat::Ipv6: fixed = "2001:db8::1"; break;
      case StringFormat::Uri:
      case StringFormat::UriReference: fixed = "https://example.com"; break;
      case StringFormat::Uuid: fixed = "00000000-0000-0000-0000-000000000000"; break;
      case StringFormat::Byte:
      case StringFormat::Binary: fixed = ""; break;
      case StringFormat::Password: fixed = "string"; break;  // as a plain string
    }
    return bounded_format_text(*s.format, fixed, s.constraints, cx);
  }
  return filler_text(bounded_length(6, s.constraints), cx);
}

// Whether null is valid for `start`: a breadth-first walk through the
// variants of unions, one reference level at a time, that stops at the first
// type that accepts null.  A path that meets a schema again is never the
// shortest one to such a type, so each named schema is entered once, and a
// type is found exactly when some path without repeats reaches it within
// the depth limit.  A walk that enters every path instead takes time
// exponential in a chain of unions whose variants name the next schema
// twice.
bool accepts_null_walk(const TypeRef& start, const ApiModel& model) {
  std::vector<const TypeRef*> level{&start};
  std::vector<const TypeRef*> next;
  std::unordered_set<std::string_view> entered;
  for (std::size_t depth = 0; depth < kMaxReferenceDepth && !level.empty(); ++depth) {
    next.clear();
    for (const TypeRef* ref : level) {
      const TypeKind* kind = nullptr;
      if (const auto* named = std::get_if<NamedRef>(&ref->v)) {
        const Schema* schema = model.schemas.find(named->name);
        if (!schema) return true;
        if (!entered.insert(named->name).second) continue;
        kind = &schema->kind;
      } else if (const auto* inl = std::get_if<InlineRef>(&ref->v)) {
        kind = &inl->schema->kind;
      } else {
        continue;  // an instance is an object
      }
      if (kind->get_if<kind::Nullable>() || kind->get_if<kind::Any>() ||
          kind->get_if<kind::Null>())
        return true;
      const std::vector<TypeRef>* variants = nullptr;
      if (const auto* one = kind->get_if<kind::OneOf>()) variants = &one->variants;
      else if (const auto* any = kind->get_if<kind::AnyOf>()) variants = &any->variants;
      if (variants)
        for (const auto& v : *variants) next.push_back(&v);
    }
    level.swap(next);
  }
  return false;
}

JsonValue array_example(const kind::Array& a, ExampleContext& cx, const Bindings& bindings) {
  const auto& c = a.constraints;
  if (c.min_items && c.max_items && *c.min_items > *c.max_items) return JsonValue(nullptr);
  std::uint32_t n = 1;
  if (c.min_items && *c.min_items > 0) n = *c.min_items;
  if (c.max_items) {
    const std::uint32_t cap = *c.max_items == 0 ? 1 : *c.max_items;
    if (n > cap) n = cap;
  }
  // Every element is the same example; compute it once.
  const std::size_t before = cx.budget;
  JsonValue element = example_for_ref(a.items, cx, bindings);
  const std::size_t element_cost = before - cx.budget + 1;
  if (element.is_null() && (!c.min_items || *c.min_items == 0)) {
    auto [it, added] = cx.item_accepts_null.try_emplace(&a.items, false);
    if (added) it->second = accepts_null_walk(a.items, cx.model);
    if (!it->second) return JsonValue(JsonValue::Array{});
  }
  if (n > 1 && element_cost > cx.budget / (n - 1)) {
    ++cx.cuts;  // the product would not fit the budget (nor, maybe, a size_t)
    return JsonValue(nullptr);
  }
  if (n > 1 && !cx.charge(element_cost * (n - 1))) return JsonValue(nullptr);
  // The element moves into the last place: copying it into every place
  // would copy a nest of single-element arrays once per level.
  JsonValue::Array items;
  items.reserve(n);
  for (std::uint32_t i = 1; i < n; ++i) items.push_back(element);
  items.push_back(std::move(element));
  return JsonValue(std::move(items));
}

// A property whose type is directly a one-value enum (named or inline; not
// through aliases or nullable) always gets its example.
bool is_single_value_enum(const TypeRef& ref, const ApiModel& model) {
  const Schema* schema = nullptr;
  if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
    schema = model.schemas.find(named->name);
  } else if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
    schema = inl->schema.get();
  }
  if (!schema) return false;
  const auto* e = schema->kind.get_if<kind::Enum>();
  return e && e->variants.size() == 1;
}

JsonValue object_example(const kind::Object& o, ExampleContext& cx, const Bindings& bindings) {
  JsonValue::Object members;
  for (const auto& [name, property] : o.properties) {
    if (property.required || is_single_value_enum(property.schema, cx.model)) {
      members.insert_or_assign(members.end(), name, example_for_ref(property.schema, cx, bindings));
    } else if (property.default_value) {
      members.insert_or_assign(members.end(), name, without_negative_zero(*property.default_value));
    }
  }
  return JsonValue(std::move(members));
}

// The tag value of a variant: the first mapping entry naming its schema,
// else the schema's name (the default mapping).
std::string discriminator_tag(const Discriminator& d, const std::string& schema) {
  for (const auto& [value, target] : d.mapping)
    if (target == schema) return value;
  return schema;
}

JsonValue first_non_null(const std::vector<TypeRef>& variants, ExampleContext& cx,
                         const Bindings& bindings) {
  for (const auto& v : variants) {
    JsonValue example = example_for_ref(v, cx, bindings);
    if (!example.is_null()) return example;
  }
  return JsonValue(nullptr);
}

JsonValue example_for_kind(const TypeKind& kind, ExampleContext& cx, const Bindings& bindings) {
  if (!cx.charge(1)) return JsonValue(nullptr);
  return std::visit(
      Overloaded{
          [&](const kind::Bool&) { return JsonValue(true); },
          [&](const kind::Integer& k) { return integer_example(k.constraints); },
          [&](const kind::Number& k) { return number_example(k.constraints); },
          [&](const kind::String& k) { return string_example(k, cx); },
          [&](const kind::Array& k) { return array_example(k, cx, bindings); },
          [&](const kind::Object& k) { return object_example(k, cx, bindings); },
          [&](const kind::Enum& k) {
            if (!k.variants.empty()) return without_negative_zero(k.variants.front().value);
            return example_for_kind(*k.base, cx, bindings);
          },
          [&](const kind::OneOf& k) {
            if (!k.discriminator) return first_non_null(k.variants, cx, bindings);
            // A discriminated union validates by its tag: the example of the
            // first variant that has one carries that variant's tag value.
            for (const auto& v : k.variants) {
              JsonValue example = example_for_ref(v, cx, bindings);
              if (example.is_null()) continue;
              auto* members = std::get_if<JsonValue::Object>(&example.v);
              const auto* named = std::get_if<NamedRef>(&v.v);
              if (members && named)
                members->insert_or_assign(k.discriminator->property_name,
                                          JsonValue(discriminator_tag(*k.discriminator, named->name)));
              return example;
            }
            return JsonValue(nullptr);
          },
          [&](const kind::AnyOf& k) { return first_non_null(k.variants, cx, bindings); },
          [&](const kind::AllOf& k) {
            // One part is that part (a described reference to a string is a
            // string); objects merge.
            if (k.parts.size() == 1) return example_for_ref(k.parts.front(), cx, bindings);
            JsonValue::Object merged;
            for (const auto& part : k.parts) {
              JsonValue example = example_for_ref(part, cx, bindings);
              if (auto* members = std::get_if<JsonValue::Object>(&example.v)) {
                for (auto& [key, value] : *members) merged.insert_or_assign(key, std::move(value));
              }
            }
            return JsonValue(std::move(merged));
          },
          [&](const kind::Alias& k) { return example_for_ref(k.target, cx, bindings); },
          [&](const kind::Nullable& k) { return example_for_kind(*k.inner, cx, bindings); },
          [&](const kind::Any&) { return JsonValue(nullptr); },
          [&](const kind::Never&) { return JsonValue(nullptr); },
          [&](const kind::Null&) { return JsonValue(nullptr); },
          [&](const kind::Tuple& k) {
            JsonValue::Array items;
            items.reserve(k.items.size());
            for (const auto& item : k.items) items.push_back(example_for_ref(item, cx, bindings));
            return JsonValue(std::move(items));
          },
          [&](const kind::TypeParam& k) {
            const TypeRef* bound = bindings.find(k.name);
            if (!bound) return JsonValue(nullptr);
            return example_for_ref(*bound, cx, no_bindings());
          },
      },
      kind.v);
}

// The example of a named schema.  For the reference a builder's example
// starts from (`top`), an example that is or becomes shared is left in the
// builder, pointed to by `top_kept`, and not copied out.
JsonValue named_example(const NamedRef& named, ExampleContext& cx, bool top) {
  const std::size_t index = cx.model.schemas.index_of(named.name);
  if (index == OrderedMap<Schema>::npos || cx.building[index]) return JsonValue(nullptr);
  const std::size_t at = cx.depth - 1;  // where this reference was met
  const bool shareable = !cx.shareable.empty() && cx.shareable[index];
  if (shareable && cx.shared[index]) {
    const SharedExample& kept = *cx.shared[index];
    if (kept.cost <= cx.budget && at + kept.reach < kMaxReferenceDepth) {
      cx.budget -= kept.cost;
      cx.deepest = std::max(cx.deepest, at + kept.reach);
      if (top) {
        cx.top_kept = &kept.value;
        return JsonValue(nullptr);
      }
      return kept.value;
    }
  }
  const std::size_t outer_deepest = std::max(cx.deepest, at);
  const std::size_t cuts = cx.cuts;
  const std::size_t budget = cx.budget;
  cx.deepest = at;
  cx.building[index] = 1;
  JsonValue result = example_for_kind(cx.model.schemas.entry(index).second.kind, cx, no_bindings());
  cx.building[index] = 0;
  // A mapped variant that does not declare the discriminator property still
  // carries its tag, so that a union reading the tag finds it.
  if (const auto& tag = cx.mapped_tags[index]) {
    if (auto* members = std::get_if<JsonValue::Object>(&result.v))
      members->try_emplace(std::string(tag->property), std::string(tag->value));
  }
  const std::size_t cost = budget - cx.budget;
  const std::size_t reach = cx.deepest - at;
  cx.deepest = std::max(outer_deepest, cx.deepest);
  if (shareable && cx.cuts == cuts && !cx.shared[index] && cost <= kMaxSharedCost &&
      cost <= cx.shared_budget) {
    cx.shared_budget -= cost;
    if (top) {
      cx.shared[index] = SharedExample{std::move(result), cost, reach};
      cx.top_kept = &cx.shared[index]->value;
      return JsonValue(nullptr);
    }
    cx.shared[index] = SharedExample{result, cost, reach};
  }
  return result;
}

JsonValue example_for_ref(const TypeRef& ref, ExampleContext& cx, const Bindings& bindings) {
  const bool top = std::exchange(cx.top, false);
  cx.deepest = std::max(cx.deepest, cx.depth);
  // Too deep to follow: cut like a reference back into the current path.
  if (cx.depth >= kMaxReferenceDepth) {
    ++cx.cuts;
    return JsonValue(nullptr);
  }
  struct Enter {
    std::size_t& depth;
    explicit Enter(std::size_t& d) : depth(d) { ++depth; }
    ~Enter() { --depth; }
  } enter(cx.depth);
  return std::visit(
      Overloaded{
          [&](const NamedRef& named) { return named_example(named, cx, top); },
          [&](const InlineRef& inl) { return example_for_kind(inl.schema->kind, cx, bindings); },
          [&](const TypeInstance& instance) {
            const Schema* envelope = cx.model.schemas.find(instance.target);
            if (!envelope) return JsonValue(nullptr);
            return example_for_kind(envelope->kind, cx, instance.args);
          },
      },
      ref.v);
}

}  // namespace

bool declares_property(const TypeKind& start, std::string_view property, const ApiModel& model) {
  std::vector<const TypeKind*> pending{&start};
  std::unordered_set<std::string_view> entered;
  const auto follow = [&](const TypeRef& ref) {
    if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
      const Schema* schema = model.schemas.find(named->name);
      if (schema != nullptr && entered.insert(named->name).second) pending.push_back(&schema->kind);
    } else if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
      pending.push_back(&inl->schema->kind);
    }
  };
  while (!pending.empty()) {
    const TypeKind* kind = pending.back();
    pending.pop_back();
    if (const auto* object = kind->get_if<kind::Object>()) {
      if (object->properties.contains(property)) return true;
    } else if (const auto* all_of = kind->get_if<kind::AllOf>()) {
      for (const auto& part : all_of->parts) follow(part);
    } else if (const auto* alias = kind->get_if<kind::Alias>()) {
      follow(alias->target);
    } else if (const auto* nullable = kind->get_if<kind::Nullable>()) {
      pending.push_back(nullable->inner.get());
    }
  }
  return false;
}

namespace {

// The tag each mapped variant carries (see State::mapped_tags): for every
// named schema that is a discriminated union, in model order, each mapping
// entry in order that names one of its named variants gives that variant
// its value, unless an earlier entry gave it one.
std::vector<std::optional<ExampleBuilder::State::Tag>> mapped_variant_tags(const ApiModel& model) {
  std::vector<std::optional<ExampleBuilder::State::Tag>> tags(model.schemas.size());
  for (const auto& [name, schema] : model.schemas) {
    const TypeKind* kind = &schema.kind;
    while (const auto* nullable = kind->get_if<kind::Nullable>()) kind = nullable->inner.get();
    const auto* one_of = kind->get_if<kind::OneOf>();
    if (one_of == nullptr || !one_of->discriminator) continue;
    const Discriminator& d = *one_of->discriminator;
    for (const auto& [value, target] : d.mapping) {
      bool is_variant = false;
      for (const auto& v : one_of->variants) {
        const auto* named = std::get_if<NamedRef>(&v.v);
        is_variant = is_variant || (named != nullptr && named->name == target);
      }
      const std::size_t index = model.schemas.index_of(target);
      if (!is_variant || index == OrderedMap<Schema>::npos || tags[index]) continue;
      if (declares_property(model.schemas.entry(index).second.kind, d.property_name, model)) continue;
      tags[index] = ExampleBuilder::State::Tag{d.property_name, value};
    }
  }
  return tags;
}

// Every schema name a type mentions where the walk above may follow it: not
// in additional properties, discriminator mappings, nor optional properties
// other than named ones (which may be one-value enums).
constexpr ReferenceRules kExampleWalk{.additional_properties = false, .optional_properties = false};

// The schemas (by position) whose examples are worth sharing: those on no
// cycle of references that some other schema or an instantiation mentions
// (an example nothing else uses is asked for once).
std::vector<char> shareable_schemas(const ApiModel& model) {
  const std::size_t n = model.schemas.size();
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<char> used(n, 0);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n; ++i) {
    names.clear();
    collect_references(model.schemas.entry(i).second.kind, kExampleWalk, names);
    for (std::string_view name : names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j == OrderedMap<Schema>::npos) continue;
      edges[i].push_back(j);
      used[j] = 1;
    }
  }
  for (const auto& [name, ref] : model.instantiations) {
    names.clear();
    collect_references(ref, kExampleWalk, names);
    for (std::string_view mentioned : names)
      if (const std::size_t j = model.schemas.index_of(mentioned); j != OrderedMap<Schema>::npos) used[j] = 1;
  }
  const std::vector<bool> cyclic = cyclic_nodes(edges);
  for (std::size_t i = 0; i < n; ++i)
    if (cyclic[i]) used[i] = 0;
  return used;
}

}  // namespace

JsonValue example_for(const TypeRef& ref, const ApiModel& model) {
  ExampleContext cx(model);
  cx.mapped_tags = mapped_variant_tags(model);
  return example_for_ref(ref, cx, no_bindings());
}

ExampleBuilder::ExampleBuilder(const ApiModel& model) : state_(std::make_unique<State>(model)) {
  state_->mapped_tags = mapped_variant_tags(model);
  state_->shareable = shareable_schemas(model);
  state_->shared.resize(model.schemas.size());
  state_->document_budget = kDocumentExampleBudget;
}

ExampleBuilder::~ExampleBuilder() = default;

const JsonValue& ExampleBuilder::example_for(const TypeRef& ref) {
  State& cx = *state_;
  cx.budget = std::min(kExampleBudget, cx.document_budget);
  cx.top = true;
  cx.top_kept = nullptr;
  const std::size_t budget = cx.budget;
  cx.last = example_for_ref(ref, cx, no_bindings());
  cx.document_budget -= budget - cx.budget;
  cx.spent += budget - cx.budget;
  return cx.top_kept ? *cx.top_kept : cx.last;
}

std::size_t ExampleBuilder::spent() const { return state_->spent; }

bool accepts_null(const TypeRef& ref, const ApiModel& model) {
  return accepts_null_walk(ref, model);
}

}  // namespace quillmere
