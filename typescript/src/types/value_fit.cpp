#include "types/value_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/examples.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/utf8.h"
#include "types/ts_names.h"

namespace quillmere::ts {

namespace {

// Deep enough for any real document; a chain of references past it is
// treated as not fitting, which only leaves a default or example unused.
constexpr int kMaxDepth = 256;

// The type arguments in force while an instance's target is checked, with
// the bindings the arguments themselves are read in.
struct Bindings {
  const OrderedMap<TypeRef>* args = nullptr;
  const Bindings* outer = nullptr;
};

std::optional<double> number_of(const JsonValue& value) {
  if (const auto* u = std::get_if<std::uint64_t>(&value.v)) return static_cast<double>(*u);
  if (const auto* i = std::get_if<std::int64_t>(&value.v)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value.v)) return *d;
  return std::nullopt;
}

bool same_value(const JsonValue& a, const JsonValue& b) {
  // 1 and 1.0 are one number to TypeScript and zod.
  const auto x = number_of(a), y = number_of(b);
  if (x && y) return *x == *y;
  return a == b;
}

bool within(double v, const NumericConstraints& c) {
  if (c.minimum && v < c.minimum->as_double()) return false;
  if (c.maximum && v > c.maximum->as_double()) return false;
  if (c.exclusive_minimum && v <= c.exclusive_minimum->as_double()) return false;
  if (c.exclusive_maximum && v >= c.exclusive_maximum->as_double()) return false;
  if (c.multiple_of && c.multiple_of->as_double() > 0) {
    const double q = v / c.multiple_of->as_double();
    if (std::abs(q - std::round(q)) > 1e-9) return false;
  }
  return true;
}

// JavaScript string length: UTF-16 code units.
std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) n += utf8::next(s, i) > 0xFFFF ? 2 : 1;
  return n;
}

// A map from addresses to small values, open-addressed in one array: a
// lookup reads one slot or a few neighbours.  Values may move when the map
// grows, so callers copy what they need before adding more.
template <class V>
class AddressMap {
 public:
  // The value for `key`, value-initialised (and `inserted`) when new.
  V& get(const void* key, bool& inserted) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find(key)];
    inserted = slot.key == nullptr;
    if (inserted) {
      slot.key = key;
      ++size_;
    }
    return slot.value;
  }

 private:
  struct Slot {
    const void* key = nullptr;
    V value{};
  };

  std::size_t find(const void* key) const {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(key);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].key != nullptr && slots_[i].key != key) i = (i + 1) & mask;
    return i;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& slot : old)
      if (slot.key != nullptr) slots_[find(slot.key)] = slot;
  }

  std::vector<Slot> slots_;
  std::size_t size_ = 0;
};

}  // namespace

struct FitCache::Tables {
  // An object's properties sorted as the keys of a JSON object value are,
  // so that both are walked side by side: `count` entries of `sorted` from
  // `first`.
  struct SortedProperty {
    std::string_view name;
    const Property* property;
  };
  struct Range {
    std::size_t first = 0;
    std::size_t count = 0;
  };
  std::vector<SortedProperty> sorted_properties;
  AddressMap<Range> objects;
  // A named reference's schema (null when the model lacks it) and its
  // position in the model, kept by the reference's address.
  struct Target {
    const Schema* schema = nullptr;
    std::size_t index = 0;
  };
  AddressMap<Target> named;
  // Finds a schema's position faster than the model's own index does.
  const TsNames* names = nullptr;

  Range sorted(const kind::Object& object) {
    bool inserted = false;
    Range& range = objects.get(&object, inserted);
    if (inserted) {
      range.first = sorted_properties.size();
      range.count = object.properties.size();
      for (const auto& [name, property] : object.properties)
        sorted_properties.push_back({name, &property});
      std::sort(sorted_properties.begin() + static_cast<std::ptrdiff_t>(range.first),
                sorted_properties.end(),
                [](const SortedProperty& a, const SortedProperty& b) { return a.name < b.name; });
    }
    return range;
  }

  // (Valid until the next lookup.)
  const Target& target(const NamedRef& named_ref, const ApiModel& model) {
    bool inserted = false;
    Target& target = named.get(&named_ref, inserted);
    if (!inserted) return target;
    const std::size_t i = names != nullptr && &names->model() == &model
                              ? names->index_of(named_ref.name)
                              : model.schemas.index_of(named_ref.name);
    if (i != OrderedMap<Schema>::npos) {
      target.schema = &model.schemas.entry(i).second;
      target.index = i;
    }
    return target;
  }
};

FitCache::FitCache(const TsNames* names) : tables_(std::make_unique<Tables>()) {
  tables_->names = names;
}
FitCache::~FitCache() = default;

namespace {

class Checker {
 public:
  Checker(const ApiModel& model, ExtraKeys extra, const TsNames* zod_output, FitCache::Tables& cache)
      : model_(model), extra_(extra), zod_output_(zod_output), cache_(cache) {}

  // `inferred`: the value is checked against zod's inferred (output) type
  // of the schema the type lies in, where a property with a written default
  // is always present.
  bool ref(const JsonValue& v, const TypeRef& r, const Bindings* b, int depth, bool inferred) const {
    if (depth > kMaxDepth) return false;
    return std::visit(
        Overloaded{
            [&](const NamedRef& named) {
              const FitCache::Tables::Target& target = cache_.target(named, model_);
              const Schema* s = target.schema;
              if (s == nullptr) return false;
              // A named type is its own module's: inferred unless declared.
              bool named_inferred = false;
              if (zod_output_ != nullptr && s->type_params.empty())
                named_inferred = &zod_output_->model() == &model_
                                     ? !zod_output_->is_annotated_at(target.index)
                                     : !zod_output_->is_annotated(named.name);
              return kind(v, s->kind, nullptr, depth + 1, named_inferred);
            },
            [&](const InlineRef& inl) { return kind(v, inl.schema->kind, b, depth + 1, inferred); },
            [&](const TypeInstance& instance) {
              // A generic factory's output is inferred where the instance
              // stands in an inferred schema, declared in a declared one.
              const Schema* s = model_.schemas.find(instance.target);
              if (s == nullptr) return false;
              const Bindings inner{&instance.args, b};
              return kind(v, s->kind, &inner, depth + 1, inferred);
            },
        },
        r.v);
  }

  bool kind(const JsonValue& v, const TypeKind& k, const Bindings* b, int depth, bool inferred) const {
    if (depth > kMaxDepth) return false;
    auto any_of = [&](const std::vector<TypeRef>& refs) {
      for (const auto& r : refs)
        if (ref(v, r, b, depth + 1, inferred)) return true;
      return false;
    };
    return std::visit(
        Overloaded{
            [&](const kind::Bool&) { return std::holds_alternative<bool>(v.v); },
            [&](const kind::Integer& i) {
              const auto n = number_of(v);
              return n && std::floor(*n) == *n && within(*n, i.constraints);
            },
            [&](const kind::Number& num) {
              const auto n = number_of(v);
              return n && within(*n, num.constraints);
            },
            [&](const kind::String& s) {
              const auto* text = std::get_if<std::string>(&v.v);
              if (text == nullptr) return false;
              if (!s.constraints.min_length && !s.constraints.max_length) return true;
              const std::size_t length = utf16_length(*text);
              if (s.constraints.min_length && length < *s.constraints.min_length) return false;
              if (s.constraints.max_length && length > *s.constraints.max_length) return false;
              return true;
            },
            [&](const kind::Array& a) {
              const auto* items = std::get_if<JsonValue::Array>(&v.v);
              if (items == nullptr) return false;
              if (a.constraints.min_items && items->size() < *a.constraints.min_items) return false;
              if (a.constraints.max_items && items->size() > *a.constraints.max_items) return false;
              const Checker& element = in_array_literal();
              for (const auto& item : *items)
                if (!element.ref(item, a.items, b, depth + 1, inferred)) return false;
              return true;
            },
            [&](const kind::Object& o) { return object(v, o, b, depth, inferred); },
            [&](const kind::Enum& e) {
              for (const auto& variant : e.variants)
                if (same_value(v, variant.value)) return true;
              return false;
            },
            [&](const kind::OneOf& o) { return any_of(o.variants); },
            [&](const kind::AnyOf& o) { return any_of(o.variants); },
            [&](const kind::AllOf& o) {
              // Each part sees only its own properties; keys of the other
              // parts are not unknown to the intersection.
              const Checker lenient(model_, ExtraKeys::Allowed, zod_output_, cache_);
              for (const auto& part : o.parts)
                if (!lenient.ref(v, part, b, depth + 1, inferred)) return false;
              // Where extra keys are refused, a key no part has is unknown
              // to the intersection too (a discriminator's tag that no
              // variant declares).
              if (extra_ == ExtraKeys::Refused) {
                const auto* members = std::get_if<JsonValue::Object>(&v.v);
                if (members != nullptr && !members->empty() && !has_open_part(o))
                  for (const auto& [key, member] : *members)
                    if (!declares_property(k, key, model_)) return false;
              }
              return true;
            },
            [&](const kind::Alias& a) { return ref(v, a.target, b, depth + 1, inferred); },
            [&](const kind::Nullable& n) { return v.is_null() || kind(v, *n.inner, b, depth + 1, inferred); },
            [&](const kind::Any&) { return true; },
            [&](const kind::Never&) { return false; },
            [&](const kind::Null&) { return v.is_null(); },
            [&](const kind::Tuple& t) {
              const auto* items = std::get_if<JsonValue::Array>(&v.v);
              if (items == nullptr || items->size() != t.items.size()) return false;
              const Checker& element = in_array_literal();
              for (std::size_t i = 0; i < items->size(); ++i)
                if (!element.ref((*items)[i], t.items[i], b, depth + 1, inferred)) return false;
              return true;
            },
            [&](const kind::TypeParam& p) {
              if (b == nullptr || b->args == nullptr) return false;
              const TypeRef* arg = b->args->find(p.name);
              return arg != nullptr && ref(v, *arg, b->outer, depth + 1, inferred);
            },
        },
        k.v);
  }

 private:
  // The checker for the elements of an array or tuple. A type assertion
  // lets an object literal hold keys its type does not declare, but not an
  // object literal written as an element of an array literal: there
  // TypeScript reports the unknown key, so elements refuse extra keys.
  const Checker& in_array_literal() const {
    if (extra_ == ExtraKeys::Refused) return *this;
    if (!strict_) strict_ = std::make_unique<Checker>(model_, ExtraKeys::Refused, zod_output_, cache_);
    return *strict_;
  }

  // Whether a part of the intersection, or of an intersection or alias it
  // names, takes keys it does not name: an object without properties or
  // with a schema for additional ones, or a part that is no object.
  bool has_open_part(const kind::AllOf& all_of) const {
    std::vector<const TypeRef*> pending;
    for (const auto& part : all_of.parts) pending.push_back(&part);
    std::vector<const Schema*> entered;
    while (!pending.empty()) {
      const TypeRef* part = pending.back();
      pending.pop_back();
      const TypeKind* kind = nullptr;
      if (const auto* named = std::get_if<NamedRef>(&part->v)) {
        const Schema* s = model_.schemas.find(named->name);
        if (s != nullptr && std::find(entered.begin(), entered.end(), s) != entered.end()) continue;
        if (s != nullptr) entered.push_back(s);
        kind = s ? &s->kind : nullptr;
      } else if (const auto* inl = std::get_if<InlineRef>(&part->v)) {
        kind = &inl->schema->kind;
      }
      if (kind == nullptr) return true;
      if (const auto* o = kind->get_if<kind::Object>()) {
        if (o->properties.empty() || std::holds_alternative<AdditionalProperties::Schema>(o->additional.v)) return true;
      } else if (const auto* inner = kind->get_if<kind::AllOf>()) {
        for (const auto& p : inner->parts) pending.push_back(&p);
      } else if (const auto* alias = kind->get_if<kind::Alias>()) {
        pending.push_back(&alias->target);
      } else {
        return true;
      }
    }
    return false;
  }

  bool object(const JsonValue& v, const kind::Object& o, const Bindings* b, int depth,
              bool inferred) const {
    const auto* members = std::get_if<JsonValue::Object>(&v.v);
    if (members == nullptr) return false;
    const auto* additional = std::get_if<AdditionalProperties::Schema>(&o.additional.v);
    // Keys and properties in one sorted order, walked side by side: a
    // property without its key must not be needed, a key with its property
    // fits its schema, and a key without one is additional or extra.
    // By position: checking a member may add to the cache's list.
    const FitCache::Tables::Range properties = cache_.sorted(o);
    const auto& list = cache_.sorted_properties;
    auto member = members->begin();
    std::size_t k = 0;
    while (member != members->end() || k < properties.count) {
      const int order = member == members->end() ? 1
                        : k == properties.count
                            ? -1
                            : std::string_view(member->first).compare(list[properties.first + k].name);
      if (order > 0) {
        const Property& p = *list[properties.first + k].property;
        if (p.required || (inferred && zod_writes_default(p, model_))) return false;
        ++k;
      } else if (order == 0) {
        const Property& p = *list[properties.first + k].property;
        if (!ref(member->second, p.schema, b, depth + 1, inferred)) return false;
        ++member;
        ++k;
      } else {
        if (additional != nullptr) {
          if (!ref(member->second, additional->schema, b, depth + 1, inferred)) return false;
        } else if (extra_ == ExtraKeys::Refused && !o.properties.empty()) {
          return false;
        }
        ++member;
      }
    }
    return true;
  }

  const ApiModel& model_;
  ExtraKeys extra_;
  const TsNames* zod_output_;
  FitCache::Tables& cache_;
  mutable std::unique_ptr<Checker> strict_;
};

}  // namespace

namespace {

bool kind_admits_undefined(const TypeKind& kind, const ApiModel& model, int depth);

bool ref_admits_undefined(const TypeRef& ref, const ApiModel& model, int depth) {
  if (depth > kMaxDepth) return false;
  return std::visit(Overloaded{
                        [&](const NamedRef& named) {
                          const Schema* s = model.schemas.find(named.name);
                          return s != nullptr && kind_admits_undefined(s->kind, model, depth + 1);
                        },
                        [&](const InlineRef& inl) {
                          return kind_admits_undefined(inl.schema->kind, model, depth + 1);
                        },
                        [&](const TypeInstance&) { return false; },
                    },
                    ref.v);
}

bool kind_admits_undefined(const TypeKind& kind, const ApiModel& model, int depth) {
  if (depth > kMaxDepth) return false;
  auto any_member = [&](const std::vector<TypeRef>& refs) {
    for (const auto& r : refs)
      if (ref_admits_undefined(r, model, depth + 1)) return true;
    return false;
  };
  if (kind.get_if<kind::Any>()) return true;
  if (const auto* k = kind.get_if<kind::OneOf>()) return any_member(k->variants);
  if (const auto* k = kind.get_if<kind::AnyOf>()) return any_member(k->variants);
  if (const auto* k = kind.get_if<kind::AllOf>()) {
    if (k->parts.empty()) return true;  // z.unknown()
    for (const auto& part : k->parts)
      if (!ref_admits_undefined(part, model, depth + 1)) return false;
    return true;
  }
  if (const auto* k = kind.get_if<kind::Alias>()) return ref_admits_undefined(k->target, model, depth + 1);
  if (const auto* k = kind.get_if<kind::Nullable>()) return kind_admits_undefined(*k->inner, model, depth + 1);
  return false;
}

}  // namespace

bool zod_admits_undefined(const TypeRef& type, const ApiModel& model) {
  return ref_admits_undefined(type, model, 0);
}

bool is_inherited_member_name(std::string_view name) {
  // The own property names of Object.prototype.
  static constexpr std::string_view kMembers[] = {
      "__defineGetter__", "__defineSetter__", "__lookupGetter__", "__lookupSetter__",
      "__proto__",        "constructor",      "hasOwnProperty",   "isPrototypeOf",
      "propertyIsEnumerable", "toLocaleString", "toString",       "valueOf"};
  for (std::string_view member : kMembers)
    if (name == member) return true;
  return false;
}

bool is_ts_object_member_name(std::string_view name) {
  // The members of the `Object` interface of TypeScript's standard library.
  static constexpr std::string_view kMembers[] = {"constructor",   "hasOwnProperty",       "isPrototypeOf",
                                                  "propertyIsEnumerable", "toLocaleString", "toString",
                                                  "valueOf"};
  for (std::string_view member : kMembers)
    if (name == member) return true;
  return false;
}

bool zod_reads_own_keys(const kind::Object& object) {
  for (const auto& [name, property] : object.properties)
    if (is_inherited_member_name(name)) return true;
  return false;
}

bool literal_can_hold(const JsonValue& value) {
  if (const auto* items = std::get_if<JsonValue::Array>(&value.v)) {
    for (const auto& item : *items)
      if (!literal_can_hold(item)) return false;
  } else if (const auto* members = std::get_if<JsonValue::Object>(&value.v)) {
    for (const auto& [key, member] : *members)
      if (std::string_view(key) == "__proto__" || !literal_can_hold(member)) return false;
  }
  return true;
}

bool value_fits(const JsonValue& value, const TypeRef& type, const ApiModel& model,
                ExtraKeys extra_keys, const TsNames* zod_output) {
  FitCache::Tables tables;
  return Checker(model, extra_keys, zod_output, tables).ref(value, type, nullptr, 0, false);
}

bool value_fits(const JsonValue& value, const TypeRef& type, const ApiModel& model,
                ExtraKeys extra_keys, const TsNames* zod_output, FitCache& cache) {
  return Checker(model, extra_keys, zod_output, cache.tables()).ref(value, type, nullptr, 0, false);
}

bool value_fits_schema(const JsonValue& value, const Schema& schema, bool annotated,
                       const ApiModel& model, ExtraKeys extra_keys, const TsNames* zod_output,
                       FitCache& cache) {
  // As Checker::ref does for a named reference at depth 0.
  const bool inferred = zod_output != nullptr && schema.type_params.empty() && !annotated;
  return Checker(model, extra_keys, zod_output, cache.tables()).kind(value, schema.kind, nullptr, 1, inferred);
}

bool zod_writes_default(const Property& property, const ApiModel& model) {
  return !property.required && property.default_value && literal_can_hold(*property.default_value) &&
         value_fits(*property.default_value, property.schema, model, ExtraKeys::Refused);
}

}  // namespace quillmere::ts
