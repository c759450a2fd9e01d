#pragma once
// The TypeScript names of the model's schemas: the exported type name, the
// module file stem and the zod schema constant of each schema, fixed once per
// emission so that every module, index and test agrees on them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere::ts {

struct TsSchemaNames {
  std::string type_name;     // UpperCamelCase of the schema name, as a rule
  std::string file_stem;     // kebab-case of the schema name, as a rule
  std::string schema_const;  // type_name + "Schema"
};

// The derived names are UpperCamelCase and kebab-case of the schema name
// unless that fails to give a usable, distinct name:
// - a type name that is not an identifier gets a leading "_" ("2fa" gives
//   _2fa), and one that is empty becomes "Model";
// - a type name that generated modules use for their own purposes (Client,
//   Array, Promise, Record, String) or that an earlier schema already took
//   gets the suffix 2, 3, ...; with zod schemas on, a type name also may not
//   equal another schema's constant name (pet_schema next to pet);
// - a file stem that an earlier schema already took, the index module's
//   stem, or a name Windows reserves for devices gets the suffix 2, 3, ...;
//   an empty one becomes "model".
// Schemas are named in model order, so the first of two equal names keeps it.
class TsNames {
 public:
  TsNames(const ApiModel& model, bool emit_zod);

  // The names of a schema; a name the model does not hold gets the names
  // derived from it alone.
  const TsSchemaNames& of(std::string_view schema_name) const;
  // The names of the model's schema at `index` (model order), found without
  // a lookup by name; so are its flags below.
  const TsSchemaNames& at(std::size_t index) const { return entries_[index].names; }
  bool is_annotated_at(std::size_t index) const { return entries_[index].annotated; }
  // The position of a schema of the model, or OrderedMap<Schema>::npos.
  std::size_t index_of(std::string_view schema_name) const {
    const auto it = names_.find(schema_name);
    return it == names_.end() ? OrderedMap<Schema>::npos : it->second;
  }

  const ApiModel& model() const { return *model_; }

  // With zod on, type texts write a required property whose type admits
  // undefined as optional, as zod infers it, so that declared types match
  // the zod schemas annotated with them.
  bool emit_zod() const { return emit_zod_; }

  // The schemas that reach themselves through references: named ones, an
  // instance's target and arguments, what inline schemas refer to, and also
  // additional-properties schemas, through which a type and a zod schema
  // can refer to themselves just as well.  Byte order.
  const std::set<std::string>& recursive() const { return recursive_; }
  bool is_recursive(std::string_view schema_name) const { return flags(schema_name).recursive; }

  // The cycle a recursive schema lies on: schemas with the same number
  // reach one another.  kNoCycle for every other schema and for a name the
  // model does not hold.
  static constexpr std::size_t kNoCycle = static_cast<std::size_t>(-1);
  std::size_t cycle_of(std::string_view schema_name) const { return flags(schema_name).cycle; }

  // The schemas whose zod constants are annotated with their declared types
  // (and whose model types are declared, not inferred): the recursive ones,
  // and those whose inferred type would grow too long for TypeScript to
  // write out (through the schemas they refer to, each repeated in full).
  const std::set<std::string>& annotated() const { return annotated_; }
  bool is_annotated(std::string_view schema_name) const { return flags(schema_name).annotated; }

  // The length of the type TypeScript would infer for the zod constant of
  // the model's schema at `index`, as its declaration file writes it
  // without indentation (an estimate, see InferredTypeSizes); 0 for a
  // schema on a cycle.  Above a bound the constant is annotated instead.
  std::uint64_t inferred_length_at(std::size_t index) const { return entries_[index].inferred_length; }

  // Whether the schema's zod schema, or one it refers to, writes a default
  // or an object that reads only the data's own keys (whose input type is
  // unknown), so that its zod input type differs from its output type.
  bool zod_input_differs(std::string_view schema_name) const {
    return flags(schema_name).reaches_default;
  }

  // Whether, with zod on, the schema's model type is inferred and holds a
  // member that its zod schema fills in with a default when the data lacks
  // it (a default the schema writes, or one of an inferred schema it
  // nests), while z.input of its constant is typed throughout: it meets no
  // object that reads only its own keys and no annotated constant whose
  // input type is unknown.  What a value of the schema must hold is then
  // z.input<typeof {Name}Schema>, not the model type.
  bool zod_input_omits_defaults(std::string_view schema_name) const {
    return flags(schema_name).input_omits_defaults;
  }

 private:
  const ApiModel* model_;
  bool emit_zod_;
  std::set<std::string> recursive_;
  std::set<std::string> reaches_default_;
  std::set<std::string> annotated_;
  // A schema's names with its memberships of the sets above, so that one
  // lookup answers each question.
  struct Entry {
    TsSchemaNames names;
    bool recursive = false;
    bool annotated = false;
    bool reaches_default = false;
    bool input_omits_defaults = false;
    std::uint64_t inferred_length = 0;
    std::size_t cycle = kNoCycle;
  };
  // The entry of a schema; one with every flag off for a name the model
  // does not hold.
  const Entry& flags(std::string_view schema_name) const;
  // One entry per schema in model order, and each one's position keyed by
  // a view of the model's own schema name.  (std::hash of a string view
  // keeps each key's hash code beside it, so a lookup hashes once.)
  std::vector<Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> names_;
  // Names the model does not hold, with their derived names.
  mutable std::unordered_map<std::string, Entry> unknown_;
};

// The names of the model's schemas sorted by type name, then by file stem,
// schemas with both equal in model order: the order of the index modules.
std::vector<const TsSchemaNames*> ts_sorted_names(const ApiModel& model, const TsNames& names);

// Generated module file names stay within what file systems allow: a stem
// longer than this many bytes is cut to a prefix and ends in "-" and the
// first 8 hex digits of the SHA-256 of the whole stem (core's
// bounded_file_stem), so that distinct long stems stay distinct and the
// result is the same on every run.
inline constexpr std::size_t kMaxTsFileStemBytes = 120;
std::string bounded_ts_file_stem(std::string_view stem);

// typescript::is_identifier_name, answered without the Unicode tables for a
// name of ASCII letters, digits, "_" and "$" (which is one exactly when it
// does not start with a digit).  Names are tested this way very often.
bool is_ts_identifier_name(std::string_view name);

// The type name a type parameter P is written as: UpperCamelCase(P), made an
// identifier as schema type names are.
std::string ts_type_param_name(std::string_view param);

// The argument name a generic zod factory takes for a type parameter P:
// lowerCamelCase(P), with a leading "_" when that is not a binding name
// ("default" gives _default) or is "z", the zod namespace.
std::string zod_param_name(std::string_view param);

}  // namespace quillmere::ts
