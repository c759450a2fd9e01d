#pragma once
// Python type expressions for the IR's type references, with the imports
// they need, and the names the package gives its model classes and modules.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere::python {

// What a piece of generated Python imports: "from {module} import {names}"
// lines, and the generated model classes it refers to (imported by the
// module that uses the text, from the module that defines each class).
// Both are byte-ordered sets.
struct PyImports {
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> modules;
  std::set<std::string, std::less<>> model_names;
};

// One rendered type expression and its imports.
struct PyType {
  std::string text;
  PyImports imports;
};

PyImports py_imports_of(std::string module, std::string name);
void py_imports_add(PyImports& imports, std::string_view module, std::string_view name);
void py_imports_merge(PyImports& imports, PyImports other);
// One "from {module} import {a}, {b}" line per module, in byte order;
// model_names are not rendered here.
std::vector<std::string> render_py_imports(const PyImports& imports);
// The same lines appended to `out`, each after a line break.
void append_py_import_lines(std::string& out, const PyImports& imports);
PyType dict_str_any(PyImports imports);

// The class and module name of every schema of a model.  A class name is
// UpperCamelCase of the schema name and a module name snake_case of it, as
// long as that is a valid Python identifier, not a keyword, not a name the
// generated code imports or the package exports beside the models (Client,
// ApiError, Any, BaseModel, Field, ...), for a module not a name the models'
// type text uses (list, str, date, ...), and not taken by another schema;
// otherwise it is made so ("Model" in front of a leading digit or for an
// empty name, "Model" appended to a reserved class name, "_" to a keyword or
// such a module name, 2, 3, ... for a taken name).  Every file name and
// every import of a model class comes from here, so a class is always
// imported from the module it lives in.
class PyModelNames {
 public:
  explicit PyModelNames(const ApiModel& model);

  // The model the table was built from (it outlives the table).
  const ApiModel& model() const { return *model_; }

  // What the table holds for one schema.
  struct Entry {
    std::string class_name;
    std::string module_name;
    // Whether the schema is a string or integer enum listing null (null is
    // no member of its enum class), or a nullable object with members or a
    // nullable allOf written as its class (a model class cannot be None):
    // every use of the class admits None beside.
    bool none_beside = false;
  };

  // Names for schemas outside the model (never taken by a model schema in
  // practice) follow the same rules without the uniqueness step.
  const std::string& class_name(std::string_view schema) const { return entry(schema).class_name; }
  const std::string& module_name(std::string_view schema) const { return entry(schema).module_name; }
  // The entry of a schema, looked up once for all its names.
  const Entry& entry(std::string_view schema) const;
  // The entry of the i-th schema of the model the table was built from, in
  // model order, without a lookup.
  const Entry& entry_at(std::size_t i) const { return entries_[i]; }
  // Whether some schema of the model has the class `class_name`.
  bool has_class(std::string_view class_name) const { return by_class_.contains(class_name); }
  // The module holding the class `class_name` (a name this table gave).
  const std::string& module_of_class(std::string_view class_name) const;
  bool admits_none_beside(std::string_view schema) const { return entry(schema).none_beside; }
  // The entry of the class a type is written as when that class admits None
  // beside: a reference to it or an instance of it, directly or through what
  // adds nothing to it (an alias, an allOf of one part).  nullptr otherwise.
  // Where None is written once for several types (a union), or a class must
  // stand alone (a discriminated union's member), the class is written bare.
  const Entry* class_with_none_beside(const TypeRef& ref) const;
  // py_snake_name(text), remembered: parameter names repeat across the
  // operations of a document and each emission names them more than once.
  const std::string& snake_name(std::string_view text) const;
  // Whether a type is None at run time: the null type, a named schema that
  // is (N: TypeAlias = None, and aliases of it), or a union of nothing else.
  // `X | None`, and `X | Y` of two such types, fail wherever Python
  // evaluates them (None | None is a TypeError).  Each named schema is
  // answered once, so chains of unions stay linear.
  bool only_none(const TypeRef& ref) const { return ref_only_none(ref, 0); }
  // Whether the type written for `ref` admits None: None itself, Any, a
  // Literal listing None, a class that admits None beside, a union with
  // such a member, or a name whose definition is one of these (a model
  // class is never None).  The model's schemas are answered together when
  // a name is first asked about, so the operations of a document cost one
  // pass over its schemas.
  bool admits_none(const TypeRef& ref) const;

 private:
  // Looked up by string_view without building a key.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  template <class V>
  using Table = std::unordered_map<std::string, V, Hash, std::equal_to<>>;
  const ApiModel* model_;
  std::vector<Entry> entries_;  // model order
  Table<std::size_t> by_schema_;
  Table<std::size_t> by_class_;
  // Names given on request to schemas and classes outside the model.
  mutable Table<Entry> outside_;
  mutable Table<std::string> outside_modules_;
  mutable Table<std::string> snake_names_;
  // only_none of each model schema, in model order, as it is asked.
  enum class NoneState : unsigned char { Unknown, Asking, No, Yes };
  mutable std::vector<NoneState> only_none_;
  // admits_none of each model schema, in model order; empty until asked.
  mutable std::vector<bool> admits_none_;

  bool ref_only_none(const TypeRef& ref, std::size_t depth) const;
  bool kind_only_none(const TypeKind& kind, std::size_t depth) const;
  void answer_admits_none() const;
};

// The object a nullable object schema with members holds, which is written
// as a model class whose uses admit None beside; nullptr for any other kind.
const kind::Object* py_nullable_class_object(const TypeKind& kind);
// The other member of a union without a discriminator of exactly two
// members written in place, one of them null; nullptr for any other kind.
const TypeKind* py_kind_beside_null(const TypeKind& kind);
// The allOf a nullable allOf holds: a nullable allOf, or a union without a
// discriminator of exactly an allOf and null, both written in place, in
// either order; nullptr for any other kind.  When the allOf is a model class
// the schema is written as that class, whose uses admit None beside.
const kind::AllOf* py_nullable_all_of(const TypeKind& kind);

// A converted name in the form Python reads it (NFKC: "ｐｅｔｓ" and "ﬁle"
// become "pets" and "file"), keeping only characters that may continue an
// identifier.  Every name made from document text passes through here, so
// file names, imports and uniqueness checks agree with what Python sees.
std::string py_identifier_text(std::string_view converted);
// is_identifier(name), answered without the Unicode tables when the name is
// a plain ASCII identifier (most are).
bool py_is_identifier(std::string_view name);

// Whether a type text already admits None as its own ("None", "... | None"):
// adding " | None" to it again would fail at import.
bool py_admits_none(std::string_view type_text);

// Whether pytest imports a module of this name as a plugin wherever it meets
// one (conftest.py), outside the package: such a module of the package would
// stop the self-tests from running.
bool py_is_pytest_plugin_module(std::string_view module);

// snake_case and UpperCamelCase of `text` read in that form first, so a
// ligature converts as the letters Python sees ("ﬁles" to "Files", not
// "FIles"), passed through py_identifier_text.
std::string py_snake_name(std::string_view text);
std::string py_camel_name(std::string_view text);

// UpperCamelCase of `text` made a usable Python name (for type variables).
std::string py_type_var_name(std::string_view text);

// Whether an enum with variants is written in place as Literal[...] of its
// values: typing.Literal holds only scalars, so a list or an object among
// them leaves nothing Literal can say (the enum is written Any).
bool py_enum_is_literal(const kind::Enum& e);

// The text of a JSON value as a Python expression: None, True, False,
// numbers as the JSON writer writes them, strings through string_literal,
// lists and dicts of the same.
std::string py_value_literal(const JsonValue& value);
// Whether a double holds a whole number beyond the 64-bit integers: the form
// an integer that wide takes in the model.
bool py_is_wide_integer(double value);
// py_value_literal for a value of an integer type: a whole number beyond 64
// bits, held as a double, is written in its digits (1e+23 as
// 100000000000000000000000).
std::string py_integer_literal(const JsonValue& value);
// A string literal of `text` (the one string-literal writer, re-exported
// here under the name the renderers use).
std::string py_string_literal(std::string_view text);

// `quote_refs` writes each named model reference as a quoted forward
// reference; the generated models never need it (recursive aliases defer the
// whole expression instead), callers may.
PyType render_py_named_type(const PyModelNames& names, std::string_view name, bool quote_refs);
PyType render_py_type_ref(const PyModelNames& names, const TypeRef& ref, bool quote_refs);
PyType render_py_inline_type(const PyModelNames& names, const TypeKind& kind, bool quote_refs);
// Asks the memory for an inline reference's schema kind (its start and its
// end, where the alternative's tag is), so that a loop can request the kinds
// it is about to render before it renders the first.
inline void py_prefetch_type(const TypeRef& ref) {
  if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
    const TypeKind* kind = &inl->schema->kind;
    __builtin_prefetch(kind);
    __builtin_prefetch(reinterpret_cast<const char*>(kind + 1) - 1);
  }
}
// The same, appending the text to `out` and adding the imports to `imports`
// (no PyType of their own: whole definitions and modules are built so).
void append_py_type_ref(const PyModelNames& names, const TypeRef& ref, bool quote_refs, std::string& out,
                        PyImports& imports);
void append_py_inline_type(const PyModelNames& names, const TypeKind& kind, bool quote_refs, std::string& out,
                           PyImports& imports);
// A type for which PyModelNames::class_with_none_beside answers, written as
// the class (or its instance) without the None beside.
void append_py_bare_class(const PyModelNames& names, const TypeRef& ref, bool quote_refs, std::string& out,
                          PyImports& imports);

}  // namespace quillmere::python
