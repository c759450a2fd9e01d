#include "types/py_type.h"

#include <cmath>

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "models/model.h"
#include "quillmere/core/case.h"
#include "quillmere/core/file_name.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/python_syntax.h"

namespace quillmere::python {

PyImports py_imports_of(std::string module, std::string name) {
  PyImports imports;
  imports.modules[std::move(module)].insert(std::move(name));
  return imports;
}

void py_imports_add(PyImports& imports, std::string_view module, std::string_view name) {
  auto it = imports.modules.find(module);
  if (it == imports.modules.end()) it = imports.modules.emplace(std::string(module), std::set<std::string, std::less<>>{}).first;
  // Most names are there already: no node is built for them.
  auto& names = it->second;
  const auto at = names.lower_bound(name);
  if (at == names.end() || *at != name) names.emplace_hint(at, name);
}

void py_imports_merge(PyImports& imports, PyImports other) {
  for (auto& [module, names] : other.modules) {
    auto& into = imports.modules[module];
    if (into.empty()) {
      into = std::move(names);
    } else {
      into.merge(names);
    }
  }
  if (imports.model_names.empty()) {
    imports.model_names = std::move(other.model_names);
  } else {
    imports.model_names.merge(other.model_names);
  }
}

std::vector<std::string> render_py_imports(const PyImports& imports) {
  std::vector<std::string> lines;
  lines.reserve(imports.modules.size());
  for (const auto& [module, names] : imports.modules) {
    std::string line = "from " + module + " import ";
    bool first = true;
    for (const auto& name : names) {
      if (!first) line += ", ";
      first = false;
      line += name;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void append_py_import_lines(std::string& out, const PyImports& imports) {
  for (const auto& [module, names] : imports.modules) {
    out += "\nfrom ";
    out += module;
    out += " import ";
    bool first = true;
    for (const auto& name : names) {
      if (!first) out += ", ";
      first = false;
      out += name;
    }
  }
}

PyType dict_str_any(PyImports imports) { return PyType{"dict[str, Any]", std::move(imports)}; }

// ---------------------------------------------------------------- names

namespace {

// Names a model class must not take: the package root's runtime exports,
// and what generated modules import beside model classes (a model named Any
// would hide typing.Any in every module that uses both; every API module
// imports Client).
bool is_reserved_class_name(std::string_view name) {
  static constexpr std::array<std::string_view, 19> kReserved = {
      "Annotated",  "Any",          "ApiError",  "ApiKeyAuth",  "BaseModel",
      "BasicAuth",  "BearerAuth",   "Client",    "ConfigDict",  "Field",
      "Generic",    "IntEnum",      "Literal",   "MissingBaseUrlError", "StrEnum",
      "TypeAdapter", "TypeAlias",   "TypeAliasType", "TypeVar"};
  for (auto r : kReserved)
    if (r == name) return true;
  return name == "Union";
}

bool starts_with_digit(std::string_view s) { return !s.empty() && s.front() >= '0' && s.front() <= '9'; }

// Keeps the characters that may continue an identifier (the case
// conversions keep letters and digits, a few of which Python refuses).
std::string identifier_chars(std::string_view text) {
  std::string out;
  std::string piece = "a";  // "a" and the character, checked as an identifier's continuation
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
    piece.resize(1);
    piece.append(text.substr(i, len));
    if (is_identifier(piece)) out.append(piece, 1);
    i += len;
  }
  return out;
}

std::string natural_class_name(std::string_view schema) {
  std::string name = py_camel_name(schema);
  if (name.empty() || starts_with_digit(name)) name = "Model" + name;
  if (!py_is_identifier(name)) name = "Model";
  if (is_keyword(name)) name += "_";
  if (is_reserved_class_name(name)) name += "Model";
  return name;
}

// Names the type text of the models evaluates: builtins and what the model
// modules import from the standard library.  Importing a model module binds
// its name in the models package, whose namespace Pydantic reads when the
// package rebuilds its recursive models: a module of one of these names
// would stand for the type there.
bool is_type_text_name(std::string_view name) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "bool", "bytes", "date", "datetime", "dict", "float", "int", "list", "str", "time", "timedelta", "tuple"};
  for (auto n : kNames)
    if (n == name) return true;
  return false;
}

std::string natural_module_name(std::string_view schema) {
  std::string name = py_snake_name(schema);
  if (name.empty()) name = "model";
  else if (starts_with_digit(name)) name = "model_" + name;
  if (!py_is_identifier(name)) name = "model";
  if (is_keyword(name) || is_type_text_name(name) || py_is_pytest_plugin_module(name)) name += "_";
  // A module's file name must fit the file system: long lifted names are
  // cut and keep a hash of the whole name.
  return bounded_file_stem(name, '_');
}

// Gives every key its natural name when no other key wants the same one, and
// the others that name with 2, 3, ... appended, skipping every natural name,
// so a schema whose name is unique keeps it whatever else the model holds.
template <class Natural>
std::vector<std::string> unique_names(const std::vector<std::string_view>& keys, Natural natural) {
  std::vector<std::string> names;
  names.reserve(keys.size());
  for (auto key : keys) names.push_back(natural(key));
  // Views into `names`: no name changes before the end.
  std::unordered_map<std::string_view, std::size_t> wanted;
  wanted.reserve(names.size());
  bool shared = false;
  for (const auto& name : names) shared = ++wanted[name] > 1 || shared;
  if (!shared) return names;
  std::unordered_map<std::string_view, std::size_t> next_suffix;
  std::unordered_set<std::string_view> given;
  std::unordered_set<std::string> suffixed;
  std::vector<std::pair<std::size_t, std::string>> renamed;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (wanted[name] == 1 || given.insert(name).second) continue;
    std::size_t& n = next_suffix[name];
    if (n == 0) n = 2;
    std::string candidate;
    do {
      candidate = name + std::to_string(n++);
    } while (wanted.contains(candidate) || !suffixed.insert(candidate).second);
    renamed.emplace_back(i, std::move(candidate));
  }
  for (auto& [i, name] : renamed) names[i] = std::move(name);
  return names;
}

}  // namespace

bool py_is_pytest_plugin_module(std::string_view module) { return module == "conftest"; }

bool py_admits_none(std::string_view type_text) { return type_text == "None" || type_text.ends_with("| None"); }

bool py_is_identifier(std::string_view name) { return is_plain_identifier(name) || is_identifier(name); }

namespace {

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// identifier_normal_form(text) without a copy for ASCII text, which NFKC
// leaves as it is; `storage` holds the normal form of other text.
std::string_view normal_form_of(std::string_view text, std::string& storage) {
  if (is_ascii(text)) return text;
  storage = identifier_normal_form(text);
  return storage;
}

}  // namespace

std::string py_identifier_text(std::string_view converted) {
  std::string storage;
  return identifier_chars(normal_form_of(converted, storage));
}

std::string py_snake_name(std::string_view text) {
  std::string storage;
  return py_identifier_text(to_snake_case(normal_form_of(text, storage)));
}

std::string py_camel_name(std::string_view text) {
  std::string storage;
  return py_identifier_text(to_upper_camel_case(normal_form_of(text, storage)));
}

PyModelNames::PyModelNames(const ApiModel& model) : model_(&model) {
  std::vector<std::string_view> keys;
  keys.reserve(model.schemas.size());
  for (const auto& [key, schema] : model.schemas) keys.push_back(key);
  auto classes = unique_names(keys, natural_class_name);
  auto modules = unique_names(keys, natural_module_name);
  entries_.reserve(keys.size());
  by_schema_.reserve(keys.size());
  by_class_.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    by_schema_.emplace(std::string(keys[i]), i);
    by_class_.emplace(classes[i], i);
    entries_.push_back(Entry{std::move(classes[i]), std::move(modules[i]), false});
  }
  only_none_.assign(keys.size(), NoneState::Unknown);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Schema& schema = model.schemas.entry(i).second;
    const auto* e = schema.kind.get_if<kind::Enum>();
    if (!e || !(e->base->get_if<kind::String>() || e->base->get_if<kind::Integer>())) continue;
    for (const auto& variant : e->variants)
      if (variant.value.is_null()) entries_[i].none_beside = true;
  }
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (py_nullable_class_object(model.schemas.entry(i).second.kind)) entries_[i].none_beside = true;
  // Whether a nullable allOf is a class asks what its parts are, which no
  // entry's none_beside changes: the names given above are all it reads.
  std::optional<PyModelContext> cx;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Schema& schema = model.schemas.entry(i).second;
    if (!py_nullable_all_of(schema.kind)) continue;
    if (!cx) cx.emplace(model, *this);
    if (py_renders_as_class(*cx, schema, false)) entries_[i].none_beside = true;
  }
}

namespace {

// The reference a kind stands for when it adds nothing to it: an alias, or
// an allOf of one part.  nullptr for any other kind.
const TypeRef* adds_nothing_to(const TypeKind& kind) {
  if (const auto* alias = kind.get_if<kind::Alias>()) return &alias->target;
  if (const auto* all = kind.get_if<kind::AllOf>(); all && all->parts.size() == 1) return &all->parts.front();
  return nullptr;
}

// What class_with_none_beside looks through: the reference an inline alias
// or a one-part allOf stands for.  nullptr for any other reference.
const TypeRef* written_as(const TypeRef& ref) {
  const auto* inl = std::get_if<InlineRef>(&ref.v);
  return inl ? adds_nothing_to(inl->schema->kind) : nullptr;
}

}  // namespace

const kind::Object* py_nullable_class_object(const TypeKind& kind) {
  const auto* nullable = kind.get_if<kind::Nullable>();
  const auto* object = nullable ? nullable->inner->get_if<kind::Object>() : nullptr;
  return object && !object->properties.empty() ? object : nullptr;
}

const TypeKind* py_kind_beside_null(const TypeKind& kind) {
  const std::vector<TypeRef>* variants = nullptr;
  if (const auto* one = kind.get_if<kind::OneOf>(); one && !one->discriminator) variants = &one->variants;
  if (const auto* any = kind.get_if<kind::AnyOf>()) variants = &any->variants;
  if (!variants || variants->size() != 2) return nullptr;
  const TypeKind* other = nullptr;
  bool null = false;
  for (const TypeRef& v : *variants) {
    const auto* inl = std::get_if<InlineRef>(&v.v);
    if (!inl) return nullptr;
    if (inl->schema->kind.get_if<kind::Null>()) null = true;
    else other = &inl->schema->kind;
  }
  return null ? other : nullptr;
}

const kind::AllOf* py_nullable_all_of(const TypeKind& kind) {
  if (const auto* nullable = kind.get_if<kind::Nullable>()) return nullable->inner->get_if<kind::AllOf>();
  const TypeKind* other = py_kind_beside_null(kind);
  return other ? other->get_if<kind::AllOf>() : nullptr;
}

const PyModelNames::Entry* PyModelNames::class_with_none_beside(const TypeRef& ref) const {
  const TypeRef* r = &ref;
  for (std::size_t depth = 0; r && depth < 64; ++depth) {
    const std::string* name = nullptr;
    if (const auto* named = std::get_if<NamedRef>(&r->v)) name = &named->name;
    if (const auto* inst = std::get_if<TypeInstance>(&r->v)) name = &inst->target;
    if (name) {
      const auto it = by_schema_.find(*name);
      return it != by_schema_.end() && entries_[it->second].none_beside ? &entries_[it->second] : nullptr;
    }
    r = written_as(*r);
  }
  return nullptr;
}

bool PyModelNames::ref_only_none(const TypeRef& ref, std::size_t depth) const {
  if (depth > 64) return false;
  return std::visit(
      Overloaded{
          [&](const NamedRef& named) {
            const auto it = by_schema_.find(named.name);
            if (it == by_schema_.end()) return false;
            const Schema& schema = model_->schemas.entry(it->second).second;
            if (!schema.type_params.empty()) return false;
            // A schema met again while it is being answered counts as not
            // None alone.
            NoneState& state = only_none_[it->second];
            if (state == NoneState::Unknown) {
              state = NoneState::Asking;
              const bool none = kind_only_none(schema.kind, depth + 1);
              only_none_[it->second] = none ? NoneState::Yes : NoneState::No;
              return none;
            }
            return state == NoneState::Yes;
          },
          [&](const InlineRef& inl) { return kind_only_none(inl.schema->kind, depth + 1); },
          [](const TypeInstance&) { return false; },
      },
      ref.v);
}

bool PyModelNames::kind_only_none(const TypeKind& kind, std::size_t depth) const {
  const auto all_none = [&](const std::vector<TypeRef>& refs) {
    if (refs.empty()) return false;
    for (const TypeRef& r : refs)
      if (!ref_only_none(r, depth)) return false;
    return true;
  };
  return std::visit(
      Overloaded{
          [](const kind::Null&) { return true; },
          [&](const kind::Nullable& n) { return kind_only_none(*n.inner, depth + 1); },
          [&](const kind::Alias& a) { return ref_only_none(a.target, depth); },
          [&](const kind::AllOf& a) { return a.parts.size() == 1 && ref_only_none(a.parts.front(), depth); },
          // A tag changes nothing: such a union is written as a plain one.
          [&](const kind::OneOf& o) { return all_none(o.variants); },
          [&](const kind::AnyOf& a) { return all_none(a.variants); },
          [](const auto&) { return false; },
      },
      kind.v);
}

namespace {

// Walks what a type written in place is a union of, as append_py_inline_type
// writes it, for a member that admits None: None, Any (for an allOf of
// several parts, a union of nothing, an enum listing lists or objects), a
// Literal listing None, a nullable type.  `named` answers for a reference
// to a named schema or an instance of one.
template <class Named>
class InPlaceNone {
 public:
  explicit InPlaceNone(Named named) : named_(std::move(named)) {}

  bool kind(const TypeKind& k) {
    kinds_.push_back(&k);
    return walk();
  }
  // A union written of these members (of nothing: Any).
  bool union_of(const std::vector<TypeRef>& members) { return members.empty() || add_all(members) || walk(); }

 private:
  Named named_;
  std::vector<const TypeKind*> kinds_;

  bool add(const TypeRef& ref) {
    if (const auto* inl = std::get_if<InlineRef>(&ref.v)) {
      kinds_.push_back(&inl->schema->kind);
      return false;
    }
    return named_(ref);
  }
  bool add_all(const std::vector<TypeRef>& refs) {
    for (const TypeRef& r : refs)
      if (add(r)) return true;
    return false;
  }
  bool walk() {
    while (!kinds_.empty()) {
      const TypeKind* k = kinds_.back();
      kinds_.pop_back();
      const bool found = std::visit(
          Overloaded{
              [](const kind::Null&) { return true; },
              [](const kind::Any&) { return true; },
              [](const kind::Nullable&) { return true; },
              [&](const kind::Enum& e) {
                if (e.variants.empty()) {
                  kinds_.push_back(&*e.base);
                  return false;
                }
                for (const auto& v : e.variants)
                  if (v.value.is_null() || std::holds_alternative<JsonValue::Array>(v.value.v) ||
                      std::holds_alternative<JsonValue::Object>(v.value.v))
                    return true;
                return false;
              },
              [&](const kind::OneOf& o) { return o.variants.empty() || add_all(o.variants); },
              [&](const kind::AnyOf& a) { return a.variants.empty() || add_all(a.variants); },
              [&](const kind::AllOf& a) { return a.parts.size() != 1 || add(a.parts.front()); },
              [&](const kind::Alias& a) { return add(a.target); },
              [](const auto&) { return false; },
          },
          k->v);
      if (found) return true;
    }
    return false;
  }
};

}  // namespace

bool PyModelNames::admits_none(const TypeRef& ref) const {
  const auto named = [&](const TypeRef& r) {
    if (const auto* inst = std::get_if<TypeInstance>(&r.v)) return entry(inst->target).none_beside;
    const auto it = by_schema_.find(std::get<NamedRef>(r.v).name);
    if (it == by_schema_.end()) return true;  // unknown: anything
    if (admits_none_.empty()) answer_admits_none();  // a known name: the model has schemas
    return static_cast<bool>(admits_none_[it->second]);
  };
  if (const auto* inl = std::get_if<InlineRef>(&ref.v)) return InPlaceNone(named).kind(inl->schema->kind);
  return named(ref);
}

// A schema's definition admits None by what it is itself, or through the
// schemas it names: each schema is read once, then what admits None is
// passed back along the names to those that take it on, so cycles of names
// need no care.
void PyModelNames::answer_admits_none() const {
  const std::size_t n = entries_.size();
  admits_none_.assign(n, false);
  std::vector<std::vector<std::size_t>> named_by(n);
  std::vector<std::size_t> work;
  const PyModelContext cx{*model_, *this};
  for (std::size_t i = 0; i < n; ++i) {
    const auto named = [&](const TypeRef& r) {
      if (const auto* inst = std::get_if<TypeInstance>(&r.v)) return entry(inst->target).none_beside;
      const auto it = by_schema_.find(std::get<NamedRef>(r.v).name);
      if (it == by_schema_.end()) return true;
      named_by[it->second].push_back(i);
      return false;
    };
    // A definition is its type written in place, or a class that admits
    // None beside, except a model class (None is no instance of it), an
    // enum class, an enum without members (its base type), and an allOf
    // that is no class (the union of its parts).
    const auto defined = [&] {
      if (entries_[i].none_beside) return true;
      const Schema& schema = model_->schemas.entry(i).second;
      InPlaceNone walk(named);
      if (const auto* e = schema.kind.get_if<kind::Enum>()) return !py_enum_members(*e) && walk.kind(*e->base);
      if (const auto* all = schema.kind.get_if<kind::AllOf>())
        return !py_renders_as_class(cx, schema, false) && walk.union_of(all->parts);
      return walk.kind(schema.kind);
    };
    if (defined()) {
      admits_none_[i] = true;
      work.push_back(i);
    }
  }
  while (!work.empty()) {
    const std::size_t j = work.back();
    work.pop_back();
    for (std::size_t user : named_by[j]) {
      if (admits_none_[user]) continue;
      admits_none_[user] = true;
      work.push_back(user);
    }
  }
}

const PyModelNames::Entry& PyModelNames::entry(std::string_view schema) const {
  if (auto it = by_schema_.find(schema); it != by_schema_.end()) return entries_[it->second];
  auto it = outside_.find(schema);
  if (it == outside_.end())
    it = outside_.emplace(std::string(schema), Entry{natural_class_name(schema), natural_module_name(schema), false})
             .first;
  return it->second;
}

const std::string& PyModelNames::snake_name(std::string_view text) const {
  auto it = snake_names_.find(text);
  if (it == snake_names_.end()) it = snake_names_.emplace(std::string(text), py_snake_name(text)).first;
  return it->second;
}

const std::string& PyModelNames::module_of_class(std::string_view class_name) const {
  if (auto it = by_class_.find(class_name); it != by_class_.end()) return entries_[it->second].module_name;
  auto it = outside_modules_.find(class_name);
  if (it == outside_modules_.end())
    it = outside_modules_.emplace(std::string(class_name), natural_module_name(class_name)).first;
  return it->second;
}

std::string py_type_var_name(std::string_view text) {
  std::string name = py_camel_name(text);
  if (name.empty() || starts_with_digit(name)) name = "T" + name;
  if (!py_is_identifier(name)) name = "T";
  // The module of a generic class imports these names too.
  if (is_keyword(name) || is_reserved_class_name(name)) name += "_";
  return name;
}

// ---------------------------------------------------------------- literals

std::string py_string_literal(std::string_view text) { return string_literal(text); }

bool py_is_wide_integer(double value) {
  return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) >= 9223372036854775808.0;
}

std::string py_integer_literal(const JsonValue& value) {
  // An integer beyond 64 bits is held as a double: written in its digits,
  // since as a float literal no int value would equal it.
  if (const double* d = std::get_if<double>(&value.v); d && py_is_wide_integer(*d)) return decimal_text(*d);
  return py_value_literal(value);
}

bool py_enum_is_literal(const kind::Enum& e) {
  return std::none_of(e.variants.begin(), e.variants.end(), [](const EnumVariant& variant) {
    return std::holds_alternative<JsonValue::Array>(variant.value.v) ||
           std::holds_alternative<JsonValue::Object>(variant.value.v);
  });
}

std::string py_value_literal(const JsonValue& value) {
  return std::visit(
      Overloaded{
          [](std::nullptr_t) -> std::string { return "None"; },
          [](bool b) -> std::string { return b ? "True" : "False"; },
          [&](std::uint64_t) { return json_compact(value); },
          [&](std::int64_t) { return json_compact(value); },
          [&](double) { return json_compact(value); },
          [](const std::string& s) { return string_literal(s); },
          [](const JsonValue::Array& items) {
            std::string out = "[";
            for (std::size_t i = 0; i < items.size(); ++i) {
              if (i) out += ", ";
              out += py_value_literal(items[i]);
            }
            return out + "]";
          },
          [](const JsonValue::Object& members) {
            std::string out = "{";
            bool first = true;
            for (const auto& [key, member] : members) {
              if (!first) out += ", ";
              first = false;
              out += string_literal(key) + ": " + py_value_literal(member);
            }
            return out + "}";
          },
      },
      value.v);
}

// ---------------------------------------------------------------- types

namespace {

void add_model_name(PyImports& imports, const std::string& cls) {
  // Most names are there already: no node is built for them.
  const auto at = imports.model_names.lower_bound(cls);
  if (at == imports.model_names.end() || *at != cls) imports.model_names.emplace_hint(at, cls);
}

// A class name; with `none_beside`, " | None" after a class that admits it.
void append_named(const PyModelNames& names, std::string_view name, bool quote_refs, std::string& out,
                  PyImports& imports, bool none_beside = true) {
  const PyModelNames::Entry& entry = names.entry(name);
  const std::string& cls = entry.class_name;
  if (quote_refs) {
    out += '"';
    out += cls;
    out += '"';
  } else {
    out += cls;
  }
  if (none_beside && entry.none_beside) out += " | None";
  add_model_name(imports, cls);
}

void append_instance(const PyModelNames& names, const TypeInstance& inst, bool quote_refs, std::string& out,
                     PyImports& imports, bool none_beside) {
  append_named(names, inst.target, false, out, imports, false);
  out += '[';
  bool first = true;
  for (const auto& [param, arg] : inst.args) {
    if (!first) out += ", ";
    first = false;
    append_py_type_ref(names, arg, quote_refs, out, imports);
  }
  out += ']';
  if (none_beside && names.entry(inst.target).none_beside) out += " | None";
}

}  // namespace

void append_py_bare_class(const PyModelNames& names, const TypeRef& ref, bool quote_refs, std::string& out,
                          PyImports& imports) {
  const TypeRef* r = &ref;
  for (std::size_t depth = 0; r && depth < 64; ++depth) {
    if (const auto* named = std::get_if<NamedRef>(&r->v))
      return append_named(names, named->name, quote_refs, out, imports, false);
    if (const auto* inst = std::get_if<TypeInstance>(&r->v))
      return append_instance(names, *inst, quote_refs, out, imports, false);
    r = written_as(*r);
  }
}

namespace {

// The variants of a union written in place as a member of another union.
const std::vector<TypeRef>* nested_union(const TypeRef& ref) {
  const auto* inl = std::get_if<InlineRef>(&ref.v);
  if (!inl) return nullptr;
  if (const auto* one = inl->schema->kind.get_if<kind::OneOf>()) return &one->variants;
  if (const auto* any = inl->schema->kind.get_if<kind::AnyOf>()) return &any->variants;
  return nullptr;
}

// With `none_beside_out`, the None that classes admitting None beside call
// for is not written but reported there, for the union this one is a member
// of to write once.
void append_union(const PyModelNames& names, const std::vector<TypeRef>& variants, bool quote_refs,
                  std::string& out, PyImports& imports, bool* none_beside_out = nullptr) {
  std::vector<std::string> kept;
  kept.reserve(variants.size());
  std::string text;
  // Members that are None at run time other than None itself (N: TypeAlias
  // = None): one of them is kept, since two side by side read None | None.
  std::optional<std::size_t> named_none;
  bool literal_none = false;
  // Classes that admit None beside are written bare, and None once.
  bool none_beside = false;
  for (const auto& v : variants) {
    text.clear();
    if (names.class_with_none_beside(v)) {
      append_py_bare_class(names, v, quote_refs, text, imports);
      none_beside = true;
    } else if (names.only_none(v)) {
      // Rendered apart, so that a member left out imports nothing.
      PyImports own;
      append_py_type_ref(names, v, quote_refs, text, own);
      if (text == "None") {
        literal_none = true;
      } else if (named_none) {
        continue;
      } else {
        named_none = kept.size();
        py_imports_merge(imports, std::move(own));
      }
    } else if (const std::vector<TypeRef>* nested = nested_union(v)) {
      append_union(names, *nested, quote_refs, text, imports, &none_beside);
    } else {
      append_py_type_ref(names, v, quote_refs, text, imports);
    }
    bool seen = false;
    for (const auto& k : kept)
      if (k == text) seen = true;
    if (!seen) kept.push_back(text);
  }
  if (none_beside && !named_none && std::none_of(kept.begin(), kept.end(), py_admits_none)) {
    if (none_beside_out) *none_beside_out = true;
    else kept.emplace_back("None");
  }
  if (kept.empty()) {
    py_imports_add(imports, "typing", "Any");
    out += "Any";
    return;
  }
  // Nothing but None: written once, by its name when it has one, as a
  // reference to the schema alone would be.
  if (named_none && kept.size() == (literal_none ? 2u : 1u)) {
    out += kept[*named_none];
    return;
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (kept[i] == "None") {
      std::string none = std::move(kept[i]);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
      kept.push_back(std::move(none));
      break;
    }
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i) out += " | ";
    out += kept[i];
  }
}

}  // namespace

PyType render_py_named_type(const PyModelNames& names, std::string_view name, bool quote_refs) {
  PyType t;
  append_named(names, name, quote_refs, t.text, t.imports);
  return t;
}

PyType render_py_type_ref(const PyModelNames& names, const TypeRef& ref, bool quote_refs) {
  PyType t;
  append_py_type_ref(names, ref, quote_refs, t.text, t.imports);
  return t;
}

PyType render_py_inline_type(const PyModelNames& names, const TypeKind& kind, bool quote_refs) {
  PyType t;
  append_py_inline_type(names, kind, quote_refs, t.text, t.imports);
  return t;
}

void append_py_type_ref(const PyModelNames& names, const TypeRef& ref, bool quote_refs, std::string& out,
                        PyImports& imports) {
  std::visit(
      Overloaded{
          [&](const NamedRef& named) { append_named(names, named.name, quote_refs, out, imports); },
          [&](const InlineRef& inl) { append_py_inline_type(names, inl.schema->kind, quote_refs, out, imports); },
          [&](const TypeInstance& inst) { append_instance(names, inst, quote_refs, out, imports, true); },
      },
      ref.v);
}

void append_py_inline_type(const PyModelNames& names, const TypeKind& kind, bool quote_refs, std::string& out,
                           PyImports& imports) {
  const auto imported = [&](std::string_view text, std::string_view module, std::string_view name) {
    out += text;
    py_imports_add(imports, module, name);
  };
  std::visit(
      Overloaded{
          [&](const kind::Bool&) { out += "bool"; },
          [&](const kind::Integer&) { out += "int"; },
          [&](const kind::Number&) { out += "float"; },
          [&](const kind::String& s) {
            if (!s.format) {
              out += "str";
              return;
            }
            switch (*s.format) {
              case StringFormat::DateTime: return imported("datetime", "datetime", "datetime");
              case StringFormat::Date: return imported("date", "datetime", "date");
              case StringFormat::Time: return imported("time", "datetime", "time");
              case StringFormat::Duration: return imported("timedelta", "datetime", "timedelta");
              case StringFormat::Uuid: return imported("UUID", "uuid", "UUID");
              case StringFormat::Byte:
              case StringFormat::Binary: out += "bytes"; return;
              case StringFormat::Email:
              case StringFormat::Hostname:
              case StringFormat::Ipv4:
              case StringFormat::Ipv6:
              case StringFormat::Uri:
              case StringFormat::UriReference:
              case StringFormat::Password: out += "str"; return;
            }
            out += "str";
          },
          [&](const kind::Array& a) {
            out += "list[";
            append_py_type_ref(names, a.items, quote_refs, out, imports);
            out += ']';
          },
          [&](const kind::Object& o) {
            if (o.properties.empty()) {
              if (const auto* s = std::get_if<AdditionalProperties::Schema>(&o.additional.v)) {
                out += "dict[str, ";
                append_py_type_ref(names, s->schema, quote_refs, out, imports);
                out += ']';
                return;
              }
            }
            imported("dict[str, Any]", "typing", "Any");
          },
          [&](const kind::Enum& e) {
            if (e.variants.empty()) return append_py_inline_type(names, *e.base, quote_refs, out, imports);
            if (!py_enum_is_literal(e)) return imported("Any", "typing", "Any");
            imported("Literal[", "typing", "Literal");
            const bool integer = e.base->get_if<kind::Integer>() != nullptr;
            for (std::size_t i = 0; i < e.variants.size(); ++i) {
              if (i) out += ", ";
              out += integer ? py_integer_literal(e.variants[i].value) : py_value_literal(e.variants[i].value);
            }
            out += ']';
          },
          [&](const kind::OneOf& k) { append_union(names, k.variants, quote_refs, out, imports); },
          [&](const kind::AnyOf& k) { append_union(names, k.variants, quote_refs, out, imports); },
          [&](const kind::AllOf& k) {
            if (k.parts.size() == 1) return append_py_type_ref(names, k.parts.front(), quote_refs, out, imports);
            imported("Any", "typing", "Any");
          },
          [&](const kind::Alias& k) { append_py_type_ref(names, k.target, quote_refs, out, imports); },
          [&](const kind::Nullable& k) {
            const std::size_t start = out.size();
            append_py_inline_type(names, *k.inner, quote_refs, out, imports);
            // None | None is a TypeError at import (X | None | None is not);
            // a class that admits None beside has it written already.
            if (const TypeRef* inner = adds_nothing_to(*k.inner); inner && names.class_with_none_beside(*inner))
              return;
            if (std::string_view(out).substr(start) != "None") out += " | None";
          },
          [&](const kind::Any&) { imported("Any", "typing", "Any"); },
          [&](const kind::Never&) {
            // Pydantic builds no validator for typing.Never; an integer that
            // is both above and below zero refuses every value just the same.
            imported("Annotated[int, Field(gt=0, lt=0)]", "typing", "Annotated");
            py_imports_add(imports, "pydantic", "Field");
          },
          [&](const kind::Null&) { out += "None"; },
          [&](const kind::Tuple& k) {
            if (k.items.empty()) {
              out += "tuple[()]";
              return;
            }
            out += "tuple[";
            for (std::size_t i = 0; i < k.items.size(); ++i) {
              if (i) out += ", ";
              append_py_type_ref(names, k.items[i], quote_refs, out, imports);
            }
            out += ']';
          },
          [&](const kind::TypeParam& k) { out += py_type_var_name(k.name); },
      },
      kind.v);
}

}  // namespace quillmere::python
