#pragma once
// Whether a JSON value from the document (a property default, an example)
// is a value of a type, so that generated code may use it where the type is
// expected: as a zod default, or as an example asserted to the type.
#include <memory>
#include <string_view>

#include "quillmere/core/model.h"

namespace quillmere::ts {

class TsNames;

enum class ExtraKeys : bool {
  // Keys that no property names are allowed (a type assertion accepts them),
  // except in objects that stand as elements of an array or tuple.
  Allowed,
  // Only additional-properties schemas admit them (an object literal checked
  // against a zod input type, where TypeScript refuses unknown keys).
  Refused,
};

// Kinds, enum membership, required properties, numeric bounds, lengths and
// item counts are checked; string formats and patterns are not.  Named
// references resolve against `model.schemas`; a type parameter outside an
// instance, a name the model does not hold and nesting past a fixed depth do
// not fit.  With `zod_output`, the type is the generated model type of a
// package with zod schemas: a schema whose type is inferred from its zod
// schema (not annotated, not generic) holds every property its zod schema
// writes a default for, as zod's output type does.
bool value_fits(const JsonValue& value, const TypeRef& type, const ApiModel& model,
                ExtraKeys extra_keys, const TsNames* zod_output = nullptr);

// What many checks against one model (and one TsNames) can share: each
// object's properties in key order and each named reference's schema, found
// once and kept by the node's address.  So every type checked with one cache
// must be the model's own (no temporary references), and the model must
// outlive the cache.
class FitCache {
 public:
  // `names`, when given, finds referenced schemas of its own model.
  explicit FitCache(const TsNames* names = nullptr);
  ~FitCache();
  FitCache(const FitCache&) = delete;
  FitCache& operator=(const FitCache&) = delete;

  struct Tables;
  Tables& tables() { return *tables_; }

 private:
  std::unique_ptr<Tables> tables_;
};

// value_fits against a reference to the model's schema `schema`, whose zod
// schema is annotated or not as `annotated` says, without a lookup by name.
bool value_fits_schema(const JsonValue& value, const Schema& schema, bool annotated,
                       const ApiModel& model, ExtraKeys extra_keys, const TsNames* zod_output,
                       FitCache& cache);

// value_fits with the lookups kept in `cache`, for checking many values.
bool value_fits(const JsonValue& value, const TypeRef& type, const ApiModel& model,
                ExtraKeys extra_keys, const TsNames* zod_output, FitCache& cache);

// Whether the zod schema of an object writes the property's default: the
// property is not required and its default is a value of its type that a
// literal can state.
bool zod_writes_default(const Property& property, const ApiModel& model);

// Whether zod's inferred type of the type admits undefined (unknown, or a
// union with it), which makes zod infer an object key of that type as
// optional even when the property is required.
bool zod_admits_undefined(const TypeRef& type, const ApiModel& model);

// Whether a property name is one of the members every plain JavaScript
// object inherits (constructor, toString, __proto__, ...).  A zod object
// reads each property as data[name], so such a property that the data
// lacks would read the inherited member.
bool is_inherited_member_name(std::string_view name);
// Whether a zod object of these properties must be given only the data's
// own keys: it has a property named like an inherited member.  Its schema
// then is z.preprocess(...) around the object, which is no z.object (no
// option of z.discriminatedUnion) and whose input type is unknown.
bool zod_reads_own_keys(const kind::Object& object);

// Whether a name is a member TypeScript's `Object` type declares
// (constructor, toString, valueOf, hasOwnProperty, ...): every object type
// has it, so an optional property of that name whose type is no function
// type refuses every object that leaves it out.
bool is_ts_object_member_name(std::string_view name);

// Whether a JavaScript literal written as the value's compact JSON holds the
// value: a "__proto__" key in an object literal sets the prototype instead
// of making a member.
bool literal_can_hold(const JsonValue& value);

}  // namespace quillmere::ts
