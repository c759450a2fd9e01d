#pragma once
// One named schema as one Python definition: a Pydantic model class, an
// IntEnum / StrEnum class, or a type alias.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "quillmere/core/model.h"
#include "types/py_type.h"

namespace quillmere::python {

// One member of a class as every declaration of it says together (the
// parts of an allOf, and the bases they name): the declaration whose schema
// and default the field takes, and whether any of them requires it.
struct PyMember {
  const Property* typed = nullptr;
  bool required = false;
};

// The members of a class by wire name, in the order first declared.
struct PyMembers {
  std::vector<std::pair<std::string_view, PyMember>> list;
  std::unordered_map<std::string_view, std::size_t> index;
};

struct PyModelContext {
  const ApiModel& model;
  const PyModelNames& names;
  // Whether a schema renders as a model class, remembered: allOf chains ask
  // it of the same bases again and again.
  mutable std::unordered_map<const Schema*, bool> class_memo{};
  // The members of each class schema asked for, remembered likewise.
  mutable std::unordered_map<const Schema*, PyMembers> member_memo{};
};

// A rendered definition: its text (no final line break), its imports, and
// the model classes it needs while its module is being imported (allOf bases,
// enums named by defaults) as opposed to those it names only in annotations.
struct PyModel {
  std::string text;
  PyImports imports;
  std::set<std::string, std::less<>> eager;
  bool is_class = false;
};

// `deferred_alias`: a type alias is written as a TypeAliasType whose value is
// one string, read only when Pydantic first needs it, so the alias may name
// models its module imports at its end (recursive schemas).
PyModel render_py_model(const PyModelContext& cx, const Schema& schema, const std::string& class_name,
                        bool deferred_alias);

// Whether the schema is defined as a class (object or allOf class) rather
// than an alias, an enum class included when `enums` is set.
bool py_renders_as_class(const PyModelContext& cx, const Schema& schema, bool enums);

// The allOf a schema's class is built from: the schema's own allOf, or the
// one a nullable allOf holds (py_nullable_all_of).  nullptr for any other
// kind.
const kind::AllOf* py_class_all_of(const TypeKind& kind);

// The schema an alias (or a union of one member) names when it adds nothing
// to a model class: its target is a named, non-generic class, directly or
// through such aliases.  nullptr otherwise.
const std::string* py_class_alias_target(const PyModelContext& cx, const Schema& schema);

// The type-variable block ("T = TypeVar(\"T\")" lines and two empty lines)
// and the type-variable names.
std::pair<std::string, std::vector<std::string>> render_py_type_vars(
    const std::vector<std::string>& type_params, PyImports& imports);

// A Field argument "{keyword}={value}" when the value is present: integral
// values without a decimal point, others positional, never an exponent.
void render_py_constraint_number(std::vector<std::string>& arguments, std::string_view keyword,
                                 const std::optional<NumericBound>& value);

// The Field arguments of numeric constraints, in the order ge, le, gt, lt,
// multiple_of.  On an `integer` field a fractional bound is written as the
// whole bound that admits the same integers and a fractional step is left
// out with a line in `notes`; an infinite bound is left out.
void render_py_numeric_constraints(std::vector<std::string>& arguments, std::vector<std::string>& notes,
                                   const NumericConstraints& c, bool integer);

// The member names of an enum class, one per variant (none for a variant
// that is no member: null, or a value the class's base cannot hold); nullopt
// when the enum is not rendered as a class.
std::optional<std::vector<std::optional<std::string>>> py_enum_members(const kind::Enum& e);

}  // namespace quillmere::python
