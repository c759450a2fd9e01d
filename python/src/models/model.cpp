#include "models/model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "models/patterns.h"
#include "quillmere/core/case.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/python_syntax.h"

namespace quillmere::python {

namespace {

using NameSet = std::set<std::string, std::less<>>;

// The names a Python expression refers to: identifiers outside string
// literals and not after a "." (attributes are no names of the namespace).
// Appended to `out` as views into `text`.
void referenced_names(std::string_view text, std::vector<std::string_view>& out) {
  const auto ident_char = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           u >= 0x80;
  };
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      ++i;
      while (i < text.size() && text[i] != c) i += text[i] == '\\' ? 2 : 1;
      ++i;
      continue;
    }
    if (ident_char(c) && !(c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < text.size() && ident_char(text[i])) ++i;
      if (start == 0 || text[start - 1] != '.') out.push_back(text.substr(start, i - start));
      continue;
    }
    ++i;
  }
}

// Pydantic warns about every field whose name begins like its serialisation
// methods, whatever follows ("model_dump_" too).
bool in_protected_namespace(std::string_view name) {
  return name.starts_with("model_validate") || name.starts_with("model_dump");
}

// Field names Pydantic refuses on a model, or warns about because they hide
// an attribute of BaseModel (a warning fails the import under -W error, and
// type checkers report the clash).
bool is_pydantic_protected(std::string_view name) {
  // BaseModel's own attributes, and those its metaclass gives every class
  // (ABCMeta's register, type's mro).
  static constexpr std::string_view kBaseModelAttributes[] = {
      "construct",         "copy",           "dict",
      "from_orm",          "json",           "model_computed_fields",
      "model_config",      "model_construct", "model_copy",
      "model_extra",       "model_fields",   "model_fields_set",
      "model_json_schema", "model_parametrized_name", "model_post_init",
      "model_rebuild",     "mro",            "parse_file",
      "parse_obj",         "parse_raw",      "register",
      "schema",            "schema_json",    "update_forward_refs",
      "validate",
  };
  if (in_protected_namespace(name)) return true;
  return std::find(std::begin(kBaseModelAttributes), std::end(kBaseModelAttributes), name) !=
         std::end(kBaseModelAttributes);
}

std::string rtrim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

struct FieldPlan {
  std::string_view wire;  // the property's name in the model
  const Property* property = nullptr;
  bool required = false;
  // A base class has the field with another type (pyright holds a field's
  // type invariant in subclasses, as it is mutable), or with a default this
  // one has not (which pyright reads as an error where the line assigns
  // nothing): the line says that pyright's complaint is expected.
  bool other_type = false;
  bool drops_default = false;
  std::string type;
  std::optional<std::string> default_text;
  bool optional_none = false;
  std::vector<std::string> constraints;
  // Comment lines above the field: constraints left out, and why.
  std::vector<std::string> notes;
  // The pattern as written after the other constraints; `pattern_source` is
  // the document's pattern, which stays unchecked (and is named in a comment)
  // when no engine takes it.
  const std::string* pattern_source = nullptr;
  std::optional<std::string> pattern;
  bool python_re = false;
  bool alias = false;
  std::string renamed;  // the Python name when `alias`
  // The field's Python name: the wire name, or the name it was given.
  std::string_view name() const { return alias ? std::string_view(renamed) : wire; }
};

const Schema* find_schema(const PyModelContext& cx, const TypeRef& ref) {
  const auto* named = std::get_if<NamedRef>(&ref.v);
  return named ? cx.model.schemas.find(named->name) : nullptr;
}

// The kind whose constraints a field's Field(...) carries: the kind itself,
// or what a nullable kind, or a union of one inline kind and null, admits
// beside None (Pydantic applies the constraints to the value that is not
// None).
const TypeKind& constrained_kind(const TypeKind& kind) {
  const TypeKind* k = &kind;
  for (std::size_t depth = 0; depth < 64; ++depth) {
    if (const auto* n = k->get_if<kind::Nullable>()) {
      k = &*n->inner;
      continue;
    }
    const std::vector<TypeRef>* variants = nullptr;
    if (const auto* o = k->get_if<kind::OneOf>(); o && !o->discriminator) variants = &o->variants;
    if (const auto* a = k->get_if<kind::AnyOf>()) variants = &a->variants;
    if (!variants) break;
    const TypeKind* other = nullptr;
    std::size_t others = 0;
    for (const TypeRef& v : *variants) {
      const auto* inl = std::get_if<InlineRef>(&v.v);
      if (inl && inl->schema->kind.get_if<kind::Null>()) continue;
      ++others;
      other = inl ? &inl->schema->kind : nullptr;
    }
    if (others != 1 || !other) break;
    k = other;
  }
  return *k;
}

// The enum a member's type comes down to: an enum class (with the schema
// that defines it) or an enum written in place as a Literal, reached through
// what writes the same type over again: an allOf of one part, an alias, null
// beside it (nullable, or a union of it and nothing but None), and named
// schemas of those shapes.
struct EnumTarget {
  const kind::Enum* e = nullptr;
  const std::string* schema = nullptr;  // the enum class's schema; nullptr for a Literal
  std::vector<std::optional<std::string>> members{};  // the class's, by variant
};

std::optional<EnumTarget> enum_target(const PyModelContext& cx, const TypeRef& ref, std::size_t depth);

std::optional<EnumTarget> enum_target_of_kind(const PyModelContext& cx, const TypeKind& kind, std::size_t depth) {
  if (depth > 64) return std::nullopt;
  const auto one_not_none = [&](const std::vector<TypeRef>& variants) -> std::optional<EnumTarget> {
    const TypeRef* other = nullptr;
    for (const TypeRef& v : variants) {
      if (cx.names.only_none(v)) continue;
      if (other) return std::nullopt;
      other = &v;
    }
    return other ? enum_target(cx, *other, depth + 1) : std::nullopt;
  };
  return std::visit(
      Overloaded{
          [&](const kind::Enum& e) -> std::optional<EnumTarget> {
            // Written as Literal[...] only with variants, all of them scalars.
            if (e.variants.empty() || !py_enum_is_literal(e)) return std::nullopt;
            return EnumTarget{&e, nullptr};
          },
          [&](const kind::AllOf& a) -> std::optional<EnumTarget> {
            if (a.parts.size() != 1) return std::nullopt;
            return enum_target(cx, a.parts.front(), depth + 1);
          },
          [&](const kind::Alias& a) { return enum_target(cx, a.target, depth + 1); },
          [&](const kind::Nullable& n) { return enum_target_of_kind(cx, *n.inner, depth + 1); },
          [&](const kind::OneOf& o) { return one_not_none(o.variants); },
          [&](const kind::AnyOf& a) { return one_not_none(a.variants); },
          [](const auto&) -> std::optional<EnumTarget> { return std::nullopt; },
      },
      kind.v);
}

std::optional<EnumTarget> enum_target(const PyModelContext& cx, const TypeRef& ref, std::size_t depth) {
  if (const auto* inl = std::get_if<InlineRef>(&ref.v)) return enum_target_of_kind(cx, inl->schema->kind, depth);
  const auto* named = std::get_if<NamedRef>(&ref.v);
  const Schema* schema = named ? cx.model.schemas.find(named->name) : nullptr;
  if (!schema || !schema->type_params.empty()) return std::nullopt;
  if (const auto* e = schema->kind.get_if<kind::Enum>()) {
    // An enum without a class is an alias of its base type.
    auto members = py_enum_members(*e);
    if (!members) return std::nullopt;
    return EnumTarget{e, &named->name, std::move(*members)};
  }
  return enum_target_of_kind(cx, schema->kind, depth);
}

// How a scalar default fits the type Python writes for a member: as the
// value it is, as a whole number written as an integer (2.0 on an int), or
// not at all.  Pydantic never checks a default, so one the type cannot hold
// would leave an object holding a value of another type than its annotation.
enum class DefaultFit : unsigned char { No, AsInteger, AsIs };

class DefaultFitter {
 public:
  DefaultFitter(const PyModelContext& cx, const JsonValue& value)
      : cx_(cx),
        value_(value),
        is_integer_(std::holds_alternative<std::uint64_t>(value.v) || std::holds_alternative<std::int64_t>(value.v)),
        number_(std::get_if<double>(&value.v)) {}

  DefaultFit ref(const TypeRef& ref, std::size_t depth) {
    if (!step(depth)) return DefaultFit::No;
    if (const auto* inl = std::get_if<InlineRef>(&ref.v)) return kind(inl->schema->kind, depth + 1);
    const auto* named = std::get_if<NamedRef>(&ref.v);
    const Schema* schema = named ? cx_.model.schemas.find(named->name) : nullptr;
    // A generic instance, or a class (model or enum), holds no scalar.
    if (!schema || !schema->type_params.empty() || py_renders_as_class(cx_, *schema, true)) return DefaultFit::No;
    // A named enum without a class is an alias of its base type, and a
    // named allOf that is no class the union of its parts.
    if (const auto* e = schema->kind.get_if<kind::Enum>()) return kind(*e->base, depth + 1);
    if (const auto* all = schema->kind.get_if<kind::AllOf>()) return any_of(all->parts, depth);
    return kind(schema->kind, depth + 1);
  }

  DefaultFit kind(const TypeKind& k, std::size_t depth) {
    if (!step(depth)) return DefaultFit::No;
    const auto& v = value_.v;
    return std::visit(
        Overloaded{
            [&](const kind::Bool&) { return fit(std::holds_alternative<bool>(v)); },
            [&](const kind::Integer&) {
              if (is_integer_) return DefaultFit::AsIs;
              const bool whole = number_ && std::trunc(*number_) == *number_;
              return whole ? DefaultFit::AsInteger : DefaultFit::No;
            },
            [&](const kind::Number&) { return fit(is_integer_ || number_); },
            [&](const kind::String& s) {
              // A date, a time, a UUID or bytes would need the text parsed
              // into a value of its own; such a default is left out.
              if (s.format) {
                switch (*s.format) {
                  case StringFormat::DateTime:
                  case StringFormat::Date:
                  case StringFormat::Time:
                  case StringFormat::Duration:
                  case StringFormat::Uuid:
                  case StringFormat::Byte:
                  case StringFormat::Binary: return DefaultFit::No;
                  default: break;
                }
              }
              return fit(std::holds_alternative<std::string>(v));
            },
            [&](const kind::Enum& e) {
              if (e.variants.empty()) return kind(*e.base, depth + 1);
              // Literal[...] takes the values it lists; Any takes anything.
              if (!py_enum_is_literal(e)) return DefaultFit::AsIs;
              return fit(std::any_of(e.variants.begin(), e.variants.end(),
                                     [&](const EnumVariant& variant) { return variant.value == value_; }));
            },
            [&](const kind::OneOf& o) { return o.variants.empty() ? DefaultFit::AsIs : any_of(o.variants, depth); },
            [&](const kind::AnyOf& a) { return a.variants.empty() ? DefaultFit::AsIs : any_of(a.variants, depth); },
            [&](const kind::AllOf& a) {
              // Several parts written in place are Any.
              return a.parts.size() == 1 ? ref(a.parts.front(), depth + 1) : DefaultFit::AsIs;
            },
            [&](const kind::Alias& a) { return ref(a.target, depth + 1); },
            [&](const kind::Nullable& n) { return kind(*n.inner, depth + 1); },
            [](const kind::Any&) { return DefaultFit::AsIs; },
            [](const auto&) { return DefaultFit::No; },
        },
        k.v);
  }

 private:
  static constexpr std::size_t kMaxDepth = 64;
  const PyModelContext& cx_;
  const JsonValue& value_;
  const bool is_integer_;
  const double* const number_;  // a JsonValue's double is always finite
  // Unions of unions of named unions: a bound on the walk, past which the
  // default is left out.
  std::size_t steps_ = 4096;

  static DefaultFit fit(bool holds) { return holds ? DefaultFit::AsIs : DefaultFit::No; }

  bool step(std::size_t depth) {
    if (depth > kMaxDepth || steps_ == 0) return false;
    --steps_;
    return true;
  }

  // A union takes a value one of its members takes, as it is if one does.
  DefaultFit any_of(const std::vector<TypeRef>& members, std::size_t depth) {
    DefaultFit best = DefaultFit::No;
    for (const TypeRef& m : members) {
      const DefaultFit f = ref(m, depth + 1);
      if (f == DefaultFit::AsIs) return f;
      if (f == DefaultFit::AsInteger) best = f;
    }
    return best;
  }
};

// The default of a field.  A member whose type is an enum class defaults to
// the class's member of that value, one typed by a Literal to the value
// itself; a value the enum does not list is no default of it.  Otherwise a
// scalar written in place is the default when the member's type holds it,
// and a named or generic type has none.
std::optional<std::string> field_default(const PyModelContext& cx, const Property& property, PyImports& imports,
                                         NameSet& eager) {
  const JsonValue& d = *property.default_value;
  const auto target = enum_target(cx, property.schema, 0);
  if (target && target->schema) {
    for (std::size_t i = 0; i < target->e->variants.size(); ++i) {
      if (!(target->e->variants[i].value == d)) continue;
      if (!target->members[i]) return std::nullopt;
      // The class is needed while the class that holds the field is made.
      std::string cls = cx.names.class_name(*target->schema);
      std::string text = cls + "." + *target->members[i];
      imports.model_names.insert(cls);
      eager.insert(std::move(cls));
      return text;
    }
    return std::nullopt;
  }
  if (target) {
    bool listed = false;
    for (const auto& variant : target->e->variants) listed = listed || variant.value == d;
    if (!listed) return std::nullopt;
  }
  const auto* inl = std::get_if<InlineRef>(&property.schema.v);
  if (!inl) return std::nullopt;
  const bool* b = std::get_if<bool>(&d.v);
  const auto* s = std::get_if<std::string>(&d.v);
  const bool number = std::holds_alternative<std::uint64_t>(d.v) || std::holds_alternative<std::int64_t>(d.v) ||
                      std::holds_alternative<double>(d.v);
  if (!b && !s && !number) return std::nullopt;
  const DefaultFit fit = DefaultFitter(cx, d).kind(inl->schema->kind, 0);
  if (fit == DefaultFit::No) return std::nullopt;
  if (b) return std::string(*b ? "True" : "False");
  if (s) return string_literal(*s);
  // A whole number written 2.0 for an int is written 2.
  if (fit == DefaultFit::AsInteger) return decimal_text(std::get<double>(d.v));
  return inl->schema->kind.get_if<kind::Integer>() ? py_integer_literal(d) : json_compact(d);
}

FieldPlan plan_field(const PyModelContext& cx, std::string_view wire, const Property& property, bool required,
                     PyImports& imports, NameSet& eager) {
  FieldPlan f;
  f.wire = wire;
  f.property = &property;
  f.required = required;
  append_py_type_ref(cx.names, property.schema, false, f.type, imports);

  if (property.default_value) f.default_text = field_default(cx, property, imports, eager);

  if (!required && !f.default_text) {
    f.optional_none = true;
    if (!py_admits_none(f.type) && !cx.names.only_none(property.schema)) f.type += " | None";
  }

  if (const auto* inl = std::get_if<InlineRef>(&property.schema.v)) {
    const TypeKind& k = constrained_kind(inl->schema->kind);
    if (const auto* i = k.get_if<kind::Integer>()) render_py_numeric_constraints(f.constraints, f.notes, i->constraints, true);
    if (const auto* n = k.get_if<kind::Number>()) render_py_numeric_constraints(f.constraints, f.notes, n->constraints, false);
    // Pydantic applies length and pattern constraints to str only (lengths
    // to bytes too); on a date, a UUID and the like they fail validation.
    const auto* s = k.get_if<kind::String>();
    if (s && s->format) {
      switch (*s->format) {
        case StringFormat::DateTime:
        case StringFormat::Date:
        case StringFormat::Time:
        case StringFormat::Duration:
        case StringFormat::Uuid: s = nullptr; break;
        default: break;
      }
    }
    const bool is_bytes = s && s->format && (*s->format == StringFormat::Byte || *s->format == StringFormat::Binary);
    if (s) {
      if (s->constraints.min_length) f.constraints.push_back("min_length=" + std::to_string(*s->constraints.min_length));
      if (s->constraints.max_length) f.constraints.push_back("max_length=" + std::to_string(*s->constraints.max_length));
      if (s->constraints.pattern && !is_bytes) {
        f.pattern_source = &*s->constraints.pattern;
        // A pattern its engine refuses would stop the module from
        // importing: such a field goes without it.
        if (auto choice = choose_pattern(*f.pattern_source)) {
          f.pattern = std::move(choice->pattern);
          f.python_re = choice->python_re;
        }
      }
    }
    if (const auto* a = k.get_if<kind::Array>()) {
      if (a->constraints.min_items) f.constraints.push_back("min_length=" + std::to_string(*a->constraints.min_items));
      if (a->constraints.max_items) f.constraints.push_back("max_length=" + std::to_string(*a->constraints.max_items));
    }
  }
  return f;
}

// The Python name of every field of one class.  A property keeps its own name
// when that is a plain identifier that Pydantic keeps as a field (no leading
// "_", nothing Pydantic reserves) and that the class's code does not need
// under that name: a field's value hides the name for every annotation of
// the class (`date: datetime | None = None` before `due: date | None` makes
// the second read None | None), and for "Field" and the enums the defaults
// name.  Otherwise it gets a valid, unique name and an alias.
void name_fields(std::vector<FieldPlan>& fields, std::string_view extra_annotation = {}) {
  // The texts stay as they are while the fields are named: views serve.
  std::vector<std::string_view> used_names = {"Field"};
  referenced_names(extra_annotation, used_names);
  for (const auto& f : fields) {
    if (f.default_text) referenced_names(*f.default_text, used_names);
    referenced_names(f.type, used_names);
  }
  // Few names: a filter over their lengths and end letters answers most
  // questions, a scan the rest.  Many: sorted and searched.
  const bool sorted = used_names.size() > 64;
  if (sorted) std::sort(used_names.begin(), used_names.end());
  const auto filter_bit = [](std::string_view name) {
    const std::size_t mix = name.size() * 7 + static_cast<unsigned char>(name.front()) * 3 +
                            static_cast<unsigned char>(name.back());
    return std::uint64_t{1} << (mix & 63);
  };
  std::uint64_t filter = 0;
  for (std::string_view name : used_names) filter |= filter_bit(name);
  const auto used_contains = [&](std::string_view name) {
    if (sorted) return std::binary_search(used_names.begin(), used_names.end(), name);
    if (name.empty() || !(filter & filter_bit(name))) return false;
    return std::find(used_names.begin(), used_names.end(), name) != used_names.end();
  };
  // A class attribute named Config whose value is true is read as the old
  // form of the model's configuration, which Pydantic refuses beside
  // model_config: such a field takes another name (a bare annotation, None,
  // False, 0 or "" stay as they are).
  const auto assigned_config = [](const FieldPlan& f) {
    if (f.wire != "Config") return false;
    if (!f.constraints.empty() || f.pattern) return true;  // a Field(...)
    if (!f.default_text) return false;
    const std::string_view d = *f.default_text;
    return d != "False" && d != "0" && d != "0.0" && d != "-0.0" && d != "\"\"";
  };
  bool all_kept = true;
  for (FieldPlan& f : fields) {
    const bool keeps = is_plain_identifier(f.wire) && f.wire.front() != '_' && !is_pydantic_protected(f.wire) &&
                       !assigned_config(f) && !used_contains(f.wire);
    f.alias = !keeps;
    all_kept = all_kept && keeps;
  }
  if (all_kept) return;
  NameSet taken;
  for (const FieldPlan& f : fields)
    if (!f.alias) taken.emplace(f.wire);
  for (FieldPlan& f : fields) {
    if (!f.alias) continue;
    std::string name = identifier_normal_form(to_snake_case(f.wire));
    if (name.empty()) name = "field";
    else if (name.front() >= '0' && name.front() <= '9') name = "field_" + name;
    if (!py_is_identifier(name)) name = "field";
    // "_" appended would leave a name in Pydantic's protected namespace:
    // such a name moves out of it.
    if (in_protected_namespace(name)) name = "field_" + name;
    else if (is_keyword(name) || is_pydantic_protected(name)) name += "_";
    while (used_contains(name)) name += "_";
    if (taken.contains(name)) name = unique_name(name, taken);
    taken.insert(name);
    f.renamed = std::move(name);
  }
}

// "    {name}: {type}..." and a line break.
void append_py_field(std::string& out, const FieldPlan& f, PyImports& imports) {
  for (const std::string& note : f.notes) {
    out += "    # ";
    out += note;
    out += '\n';
  }
  if (f.pattern_source && !f.pattern) {
    out += "    # pattern left out (no regex engine of Pydantic takes it): ";
    out += comment_text(*f.pattern_source);
    out += '\n';
  }
  const bool plain = !f.alias && f.constraints.empty() && !f.pattern;
  const bool drops_default = f.drops_default && plain;
  std::string_view end = "\n";
  if (f.other_type && drops_default) {
    end = "  # pyright: ignore[reportIncompatibleVariableOverride, reportGeneralTypeIssues]\n";
  } else if (f.other_type) {
    end = "  # pyright: ignore[reportIncompatibleVariableOverride]\n";
  } else if (drops_default) {
    end = "  # pyright: ignore[reportGeneralTypeIssues]\n";
  }
  out += "    ";
  out += f.name();
  out += ": ";
  out += f.type;
  if (plain) {
    if (f.default_text) {
      out += " = ";
      out += *f.default_text;
    } else if (f.optional_none) {
      out += " = None";
    }
    out += end;
    return;
  }
  py_imports_add(imports, "pydantic", "Field");
  out += " = Field(";
  bool first = true;
  const auto arg = [&](std::string_view a, std::string_view b = {}) {
    if (!first) out += ", ";
    first = false;
    out += a;
    out += b;
  };
  if (f.default_text) arg("default=", *f.default_text);
  else if (f.optional_none) arg("default=None");
  if (f.alias) arg("alias=", string_literal(f.wire));
  for (const auto& c : f.constraints) arg(c);
  if (f.pattern) arg("pattern=", regex_literal(*f.pattern));
  out += ')';
  out += end;
}

std::string config_line(std::string_view extra, bool python_re) {
  std::string line = "    model_config = ConfigDict(populate_by_name=True, extra=\"" + std::string(extra) + "\"";
  if (python_re) line += ", regex_engine=\"python-re\"";
  return line + ")\n";
}

// The properties an allOf class gathers from its inline object parts, and
// its named bases; nullopt when a part cannot be a base or a set of fields
// (an inline part of another kind, an instance, a named schema that is not a
// class), which leaves the allOf to the union fallback.
struct AllOfParts {
  std::vector<std::string> bases;
  std::vector<std::string_view> base_schemas;  // the schemas of `bases`
  std::vector<std::pair<std::string_view, const Property*>> properties;
};
std::optional<AllOfParts> all_of_parts(const PyModelContext& cx, const kind::AllOf& all, std::size_t depth);

// Whether an allOf, or a nullable allOf, is a class.
bool all_of_class(const PyModelContext& cx, const TypeKind& kind, std::size_t depth) {
  const kind::AllOf* all = py_class_all_of(kind);
  return all && all_of_parts(cx, *all, depth + 1).has_value();
}

bool renders_as_class_at(const PyModelContext& cx, const Schema& schema, bool enums, std::size_t depth) {
  if (depth > 64) return false;
  if (const auto* e = schema.kind.get_if<kind::Enum>()) return enums && py_enum_members(*e).has_value();
  if (auto it = cx.class_memo.find(&schema); it != cx.class_memo.end()) return it->second;
  const bool result = std::visit(
      Overloaded{
          [&](const kind::Object& o) {
            return !(o.properties.empty() && std::holds_alternative<AdditionalProperties::Schema>(o.additional.v));
          },
          [&](const kind::AllOf&) { return all_of_class(cx, schema.kind, depth); },
          [&](const kind::Nullable&) {
            return py_nullable_class_object(schema.kind) != nullptr || all_of_class(cx, schema.kind, depth);
          },
          [&](const kind::OneOf&) { return all_of_class(cx, schema.kind, depth); },
          [&](const kind::AnyOf&) { return all_of_class(cx, schema.kind, depth); },
          [](const auto&) { return false; },
      },
      schema.kind.v);
  cx.class_memo.emplace(&schema, result);
  return result;
}

// Whether `ancestor` is a base of `schema`, through allOf references.
bool inherits_from(const PyModelContext& cx, std::string_view schema, std::string_view ancestor) {
  std::vector<std::string_view> work{schema};
  std::unordered_set<std::string_view> seen;
  while (!work.empty()) {
    const std::string_view k = work.back();
    work.pop_back();
    if (!seen.insert(k).second) continue;
    const Schema* s = cx.model.schemas.find(k);
    const auto* a = s ? py_class_all_of(s->kind) : nullptr;
    if (!a) continue;
    for (const auto& part : a->parts) {
      const auto* named = std::get_if<NamedRef>(&part.v);
      if (!named) continue;
      if (named->name == ancestor) return true;
      work.push_back(named->name);
    }
  }
  return false;
}

std::optional<AllOfParts> all_of_parts(const PyModelContext& cx, const kind::AllOf& all, std::size_t depth) {
  AllOfParts out;
  std::vector<std::string_view> keys;
  for (const auto& part : all.parts) {
    if (const auto* named = std::get_if<NamedRef>(&part.v)) {
      const Schema* base = cx.model.schemas.find(named->name);
      // A base class must be a model class (and not a generic one, which
      // would need its parameters).
      if (!base || !base->type_params.empty() || !renders_as_class_at(cx, *base, false, depth)) return std::nullopt;
      bool seen = false;
      for (const auto& k : keys) seen = seen || k == named->name;
      if (!seen) keys.push_back(named->name);
    } else if (const auto* inl = std::get_if<InlineRef>(&part.v)) {
      const auto* o = inl->schema->kind.get_if<kind::Object>();
      if (!o) return std::nullopt;
      for (const auto& [name, property] : o->properties) out.properties.emplace_back(name, &property);
    } else {
      return std::nullopt;
    }
  }
  // A base that another listed base already derives from would make the
  // method resolution order inconsistent (class C(Base, Derived)): it is
  // inherited through the other one.
  for (const auto& k : keys) {
    bool inherited = false;
    for (const auto& other : keys) inherited = inherited || (other != k && inherits_from(cx, other, k));
    if (inherited) continue;
    out.bases.push_back(cx.names.class_name(k));
    out.base_schemas.push_back(k);
  }
  return out;
}

// The scalar kind of a type (bool, integer, number or string), looked up
// through named schemas and aliases, an enum's base for an enum; nullptr
// for any other type.
const TypeKind* scalar_kind_of(const PyModelContext& cx, const TypeRef& ref) {
  const TypeRef* r = &ref;
  for (std::size_t depth = 0; depth < 64; ++depth) {
    const TypeKind* k = nullptr;
    if (const auto* named = std::get_if<NamedRef>(&r->v)) {
      const Schema* schema = cx.model.schemas.find(named->name);
      if (!schema) return nullptr;
      k = &schema->kind;
    } else if (const auto* inl = std::get_if<InlineRef>(&r->v)) {
      k = &inl->schema->kind;
    } else {
      return nullptr;
    }
    if (const auto* alias = k->get_if<kind::Alias>()) {
      r = &alias->target;
      continue;
    }
    if (const auto* e = k->get_if<kind::Enum>()) k = &*e->base;
    const bool scalar = k->get_if<kind::Bool>() || k->get_if<kind::Integer>() || k->get_if<kind::Number>() ||
                        k->get_if<kind::String>();
    return scalar ? k : nullptr;
  }
  return nullptr;
}

// What two declarations of one member say together, `later` after
// `earlier` in the parts' order: the member is required when either
// requires it, and typed by the later one, which narrows the earlier (an
// enum of strings beside a string), unless it says nothing of its own in
// Python, with no default: a type written Any (a description alone, an
// allOf written in place), or the bare kind the earlier one already is or
// narrows (a plain string beside an enum of strings or a date).  A value
// meets every declaration, so the earlier type refuses nothing valid.
PyMember merge_members(const PyModelContext& cx, const PyMember& earlier, const PyMember& later) {
  PyMember m{later.typed, earlier.required || later.required};
  const auto* inl = std::get_if<InlineRef>(&later.typed->schema.v);
  if (!inl || later.typed->default_value) return m;
  const TypeKind& k = inl->schema->kind;
  bool adds_nothing = render_py_inline_type(cx.names, k, false).text == "Any";
  if (const TypeKind* before = adds_nothing ? nullptr : scalar_kind_of(cx, earlier.typed->schema)) {
    if (k.get_if<kind::Bool>()) adds_nothing = before->get_if<kind::Bool>() != nullptr;
    if (const auto* i = k.get_if<kind::Integer>(); i && !i->format && i->constraints == NumericConstraints{})
      adds_nothing = before->get_if<kind::Integer>() != nullptr;
    if (const auto* n = k.get_if<kind::Number>(); n && !n->format && n->constraints == NumericConstraints{})
      adds_nothing = before->get_if<kind::Number>() || before->get_if<kind::Integer>();
    if (const auto* t = k.get_if<kind::String>(); t && !t->format && t->constraints == StringConstraints{})
      adds_nothing = before->get_if<kind::String>() != nullptr;
  }
  if (adds_nothing) m.typed = earlier.typed;
  return m;
}

void add_member(const PyModelContext& cx, PyMembers& members, std::string_view wire, const PyMember& member) {
  const auto [it, fresh] = members.index.try_emplace(wire, members.list.size());
  if (fresh) {
    members.list.emplace_back(wire, member);
  } else {
    PyMember& before = members.list[it->second].second;
    before = merge_members(cx, before, member);
  }
}

// The members of a class schema (an object, or an allOf class with what its
// bases declare), each as all its declarations say it; empty for a schema
// that is no class.
const PyMembers& class_members(const PyModelContext& cx, const Schema& schema, std::size_t depth) {
  if (auto it = cx.member_memo.find(&schema); it != cx.member_memo.end()) return it->second;
  // Entered before the walk: a class met again inside it has no members.
  PyMembers& out = cx.member_memo[&schema];
  PyMembers members;
  const kind::Object* object = schema.kind.get_if<kind::Object>();
  if (!object) object = py_nullable_class_object(schema.kind);
  if (object) {
    for (const auto& [wire, property] : object->properties)
      add_member(cx, members, wire, PyMember{&property, property.required});
  } else if (const auto* all = py_class_all_of(schema.kind); all && depth < 64 && all_of_parts(cx, *all, 0)) {
    for (const auto& part : all->parts) {
      if (const Schema* base = find_schema(cx, part)) {
        for (const auto& [wire, member] : class_members(cx, *base, depth + 1).list) add_member(cx, members, wire, member);
      } else if (const auto* inl = std::get_if<InlineRef>(&part.v)) {
        if (const auto* o = inl->schema->kind.get_if<kind::Object>())
          for (const auto& [wire, property] : o->properties)
            add_member(cx, members, wire, PyMember{&property, property.required});
      }
    }
  }
  out = std::move(members);
  return out;
}

// A property as the field of a class declares it.
struct FieldSource {
  std::string_view wire;
  const Property* property = nullptr;
  bool required = false;
};

std::vector<FieldSource> object_fields(const kind::Object& object) {
  std::vector<FieldSource> out;
  out.reserve(object.properties.size());
  for (const auto& [wire, property] : object.properties) out.push_back({wire, &property, property.required});
  return out;
}

// The fields an allOf class declares itself: each member its inline object
// parts declare, once, as all the parts and bases say it; then each member
// that two or more bases declare and that the first base declaring it (the
// one Python's class takes it from) says otherwise.
std::vector<FieldSource> all_of_fields(const PyModelContext& cx, const Schema& schema, const AllOfParts& parts) {
  const PyMembers& members = class_members(cx, schema, 0);
  std::vector<FieldSource> out;
  std::unordered_set<std::string_view> own;
  for (const auto& [wire, property] : parts.properties) {
    if (!own.insert(wire).second) continue;
    const auto it = members.index.find(wire);
    const PyMember m = it != members.index.end() ? members.list[it->second].second : PyMember{property, property->required};
    out.push_back({wire, m.typed, m.required});
  }
  if (parts.base_schemas.size() < 2) return out;
  std::vector<const PyMembers*> bases;
  for (std::string_view key : parts.base_schemas)
    if (const Schema* base = cx.model.schemas.find(key)) bases.push_back(&class_members(cx, *base, 1));
  for (const auto& [wire, m] : members.list) {
    if (own.contains(wire)) continue;
    for (const PyMembers* base : bases) {
      const auto it = base->index.find(wire);
      if (it == base->index.end()) continue;
      const PyMember& taken = base->list[it->second].second;
      const bool same = taken.required == m.required &&
                        (taken.typed == m.typed ||
                         (taken.typed->default_value == m.typed->default_value &&
                          render_py_type_ref(cx.names, taken.typed->schema, false).text ==
                              render_py_type_ref(cx.names, m.typed->schema, false).text));
      if (!same) out.push_back({wire, m.typed, m.required});
      break;
    }
  }
  return out;
}

std::string bases_text(const std::vector<std::string>& named, const std::vector<std::string>& type_vars,
                       PyImports& imports) {
  std::string out;
  for (const auto& b : named) out += b + ", ";
  out += "BaseModel";
  if (!type_vars.empty()) {
    py_imports_add(imports, "typing", "Generic");
    out += ", Generic[";
    for (std::size_t i = 0; i < type_vars.size(); ++i) {
      if (i) out += ", ";
      out += type_vars[i];
    }
    out += "]";
  }
  return out;
}

// "{Name}: TypeAlias = {value}", or with `deferred` the TypeAliasType form
// whose value is read when first used.
std::string alias_definition(const std::string& name, const std::vector<std::string>& type_vars,
                             const std::string& value, bool deferred, PyImports& imports) {
  if (!deferred) {
    py_imports_add(imports, "typing", "TypeAlias");
    return name + ": TypeAlias = " + value;
  }
  py_imports_add(imports, "typing_extensions", "TypeAliasType");
  std::string out = name + " = TypeAliasType(" + string_literal(name) + ", " + string_literal(value);
  if (!type_vars.empty()) {
    out += ", type_params=(";
    for (const auto& v : type_vars) out += v + ", ";
    out += ")";
  }
  return out + ")";
}

// One member of a Union[...] or of a discriminated union: a class that
// admits None beside is written bare (the union says None once).
void append_union_member(const PyModelContext& cx, const TypeRef& ref, std::string& out, PyImports& imports) {
  if (cx.names.class_with_none_beside(ref)) {
    append_py_bare_class(cx.names, ref, false, out, imports);
    return;
  }
  append_py_type_ref(cx.names, ref, false, out, imports);
}

PyModel render_py_union_alias(const PyModelContext& cx, const std::string& name, const Schema& schema,
                    const std::vector<TypeRef>& variants, std::optional<std::string_view> comment,
                    bool deferred) {
  PyModel m;
  auto [block, type_vars] = render_py_type_vars(schema.type_params, m.imports);
  if (variants.empty()) {
    // Union[] is no type: a union of nothing says nothing, as Any.
    py_imports_add(m.imports, "typing", "Any");
    m.text = block + alias_definition(name, type_vars, "Any", deferred, m.imports);
    return m;
  }
  if (variants.size() == 1) {
    // Union[X] is X, and type checkers refuse it written so.
    std::string value;
    append_py_type_ref(cx.names, variants.front(), false, value, m.imports);
    m.text = block + alias_definition(name, type_vars, value, deferred, m.imports);
    return m;
  }
  py_imports_add(m.imports, "typing", "Union");
  // A class that admits None beside is written bare, and None once, last,
  // unless a member is None or admits it already.
  bool none_beside = false, admits_none = false;
  std::string value = "Union[";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i) value += ", ";
    const std::size_t start = value.size();
    const bool beside = cx.names.class_with_none_beside(variants[i]) != nullptr;
    append_union_member(cx, variants[i], value, m.imports);
    none_beside = none_beside || beside;
    admits_none = admits_none || (!beside && (cx.names.only_none(variants[i]) ||
                                              py_admits_none(std::string_view(value).substr(start))));
  }
  if (none_beside && !admits_none) value += ", None";
  value += "]";
  m.text = block;
  if (comment) m.text += std::string(*comment) + "\n";
  m.text += alias_definition(name, type_vars, value, deferred, m.imports);
  return m;
}

// Fields of a class schema, own and inherited through allOf bases, by wire
// name, with their Python names.
void collect_class_fields(const PyModelContext& cx, const Schema& schema, std::vector<FieldPlan>& out,
                          std::unordered_set<const Schema*>& seen, std::size_t depth) {
  // A base met twice stands once in the class's bases.
  if (depth > 64 || !seen.insert(&schema).second) return;
  PyImports scratch;
  NameSet eager;
  std::vector<FieldPlan> own;
  std::string extra_annotation;
  const auto* o = schema.kind.get_if<kind::Object>();
  if (!o) o = py_nullable_class_object(schema.kind);
  if (o) {
    for (const auto& [name, property] : o->properties)
      own.push_back(plan_field(cx, name, property, property.required, scratch, eager));
    if (const auto* extra = std::get_if<AdditionalProperties::Schema>(&o->additional.v))
      extra_annotation = "dict[str, " + render_py_type_ref(cx.names, extra->schema, false).text + "]";
  } else if (const auto* a = py_class_all_of(schema.kind)) {
    const auto parts = all_of_parts(cx, *a, 0);
    if (!parts) return;
    for (const auto& part : a->parts)
      if (const Schema* base = find_schema(cx, part)) collect_class_fields(cx, *base, out, seen, depth + 1);
    for (const FieldSource& field : all_of_fields(cx, schema, *parts))
      own.push_back(plan_field(cx, field.wire, *field.property, field.required, scratch, eager));
  }
  name_fields(own, extra_annotation);
  for (auto& f : own) out.push_back(std::move(f));
}

// Whether every variant is a model class whose tag property is a required
// field of one Literal type (the form Field(discriminator=...) demands),
// with no tag value shared by two variants.  Returns the field's Python name.
std::optional<std::string> literal_tag_field(const PyModelContext& cx, const kind::OneOf& one) {
  std::optional<std::string> field_name;
  std::set<std::string, std::less<>> tags;
  for (const auto& variant : one.variants) {
    const Schema* schema = find_schema(cx, variant);
    if (!schema || !schema->type_params.empty() || !py_renders_as_class(cx, *schema, false)) return std::nullopt;
    std::vector<FieldPlan> fields;
    std::unordered_set<const Schema*> seen;
    collect_class_fields(cx, *schema, fields, seen, 0);
    const FieldPlan* tag = nullptr;
    for (const auto& f : fields)
      if (f.wire == one.discriminator->property_name) tag = &f;  // the last one wins, as in the class
    if (!tag || !tag->required || tag->default_text) return std::nullopt;
    const auto* inl = std::get_if<InlineRef>(&tag->property->schema.v);
    const auto* e = inl ? inl->schema->kind.get_if<kind::Enum>() : nullptr;
    if (!e || e->variants.empty()) return std::nullopt;
    for (const auto& v : e->variants) {
      const auto* s = std::get_if<std::string>(&v.value.v);
      if (!s || !tags.insert(*s).second) return std::nullopt;
    }
    if (field_name && *field_name != tag->name()) return std::nullopt;
    field_name = std::string(tag->name());
  }
  return field_name;
}

// `or_null`: the union of `one` and null that the schema is (a discriminated
// oneOf that admits null), written as the discriminated union or None, or
// as a plain union of its members where `one` cannot be discriminated.
PyModel discriminated_alias(const PyModelContext& cx, const std::string& name, const Schema& schema,
                            const kind::OneOf& one, bool deferred, const std::vector<TypeRef>* or_null = nullptr) {
  const std::vector<TypeRef>& plain = or_null ? *or_null : one.variants;
  // Pydantic discriminates unions only: Union[X] is X itself.
  std::set<std::string, std::less<>> distinct;
  for (const auto& variant : one.variants) distinct.insert(render_py_type_ref(cx.names, variant, false).text);
  if (distinct.size() < 2) return render_py_union_alias(cx, name, schema, plain, std::nullopt, deferred);
  // null is a value of a member that admits None beside, and so of the union.
  bool none_beside = or_null != nullptr;
  for (const auto& variant : one.variants) none_beside = none_beside || cx.names.class_with_none_beside(variant);
  if (auto field = literal_tag_field(cx, one)) {
    PyModel m;
    auto [block, type_vars] = render_py_type_vars(schema.type_params, m.imports);
    // A member is a model class, never None: a class that admits None
    // beside is written bare, and the union admits None beside it.
    std::string value = "Annotated[Union[";
    for (std::size_t i = 0; i < one.variants.size(); ++i) {
      if (i) value += ", ";
      append_union_member(cx, one.variants[i], value, m.imports);
    }
    value += "], Field(discriminator=" + string_literal(*field) + ")]";
    if (none_beside) value += " | None";
    py_imports_add(m.imports, "typing", "Annotated");
    py_imports_add(m.imports, "typing", "Union");
    py_imports_add(m.imports, "pydantic", "Field");
    m.text = block + alias_definition(name, type_vars, value, deferred, m.imports);
    return m;
  }
  // The common shape, a plain string tag property plus a mapping: Pydantic
  // takes it through a callable that reads the tag of a raw value and maps
  // it to the variant's class name (the tag of each union member); a model
  // instance being serialised is recognised by its class name.
  std::vector<std::pair<std::string, std::string>> variants;  // schema name, class name
  for (const auto& variant : one.variants) {
    const auto* named = std::get_if<NamedRef>(&variant.v);
    const Schema* schema_of = find_schema(cx, variant);
    if (!named || !schema_of || !schema_of->type_params.empty() || !py_renders_as_class(cx, *schema_of, false))
      return render_py_union_alias(cx, name, schema, plain, std::nullopt, deferred);
    std::string cls = cx.names.class_name(named->name);
    // The callable form imports pydantic's Discriminator and Tag by name.
    if (cls == "Discriminator" || cls == "Tag")
      return render_py_union_alias(cx, name, schema, plain, std::nullopt, deferred);
    bool seen = false;
    for (const auto& v : variants) seen = seen || v.first == named->name;
    if (!seen) variants.emplace_back(named->name, std::move(cls));
  }
  // Tag values: the document's tag table (the mapping's entries, then each
  // variant without one under the key it was given), each to its class.
  std::vector<std::pair<std::string_view, std::string>> tags;  // tag value, class name
  for (const DiscriminatorTag& tag : discriminator_tags(one))
    tags.emplace_back(tag.tag, cx.names.class_name(tag.schema));
  PyModel m;
  auto [block, type_vars] = render_py_type_vars(schema.type_params, m.imports);
  py_imports_add(m.imports, "typing", "Annotated");
  py_imports_add(m.imports, "typing", "Any");
  py_imports_add(m.imports, "typing", "Union");
  py_imports_add(m.imports, "pydantic", "Discriminator");
  py_imports_add(m.imports, "pydantic", "Tag");
  std::string text = block + "_TAGS = {";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i) text += ", ";
    text += string_literal(tags[i].first) + ": " + string_literal(tags[i].second);
  }
  text += "}\n\n\n";
  text += "def _tag_of(value: Any) -> str | None:\n";
  text += "    if isinstance(value, dict):\n";
  text += "        tag = value.get(" + string_literal(one.discriminator->property_name) + ")\n";
  text += "        return _TAGS.get(tag) if isinstance(tag, str) else None\n";
  text += "    return type(value).__name__\n\n\n";
  std::string value = "Annotated[Union[";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i) value += ", ";
    value += "Annotated[" + variants[i].second + ", Tag(" + string_literal(variants[i].second) + ")]";
    m.imports.model_names.insert(variants[i].second);
  }
  value += "], Discriminator(_tag_of)]";
  if (none_beside) value += " | None";
  m.text = text + alias_definition(name, type_vars, value, deferred, m.imports);
  return m;
}

PyModel object_class(const PyModelContext& cx, const std::string& name, const Schema& schema,
                     const std::vector<std::string>& named_bases, const std::vector<FieldSource>& properties,
                     const AdditionalProperties* additional) {
  PyModel m;
  m.is_class = true;
  py_imports_add(m.imports, "pydantic", "BaseModel");
  py_imports_add(m.imports, "pydantic", "ConfigDict");
  auto [block, type_vars] = render_py_type_vars(schema.type_params, m.imports);
  const auto* extra_schema = additional ? std::get_if<AdditionalProperties::Schema>(&additional->v) : nullptr;
  std::string extra_annotation;
  if (extra_schema) {
    extra_annotation = "dict[str, ";
    append_py_type_ref(cx.names, extra_schema->schema, false, extra_annotation, m.imports);
    extra_annotation += ']';
  }
  // The properties' inline schemas lie apart in memory: ask for them all
  // before the fields are planned one by one.
  for (const FieldSource& field : properties) py_prefetch_type(field.property->schema);
  std::vector<FieldPlan> fields;
  fields.reserve(properties.size());
  for (const FieldSource& field : properties)
    fields.push_back(plan_field(cx, field.wire, *field.property, field.required, m.imports, m.eager));
  name_fields(fields, extra_annotation);
  bool python_re = false;
  for (const auto& f : fields) python_re = python_re || f.python_re;
  // The engine is the class's, and a class inherits its bases' engine and
  // fields: with Python's `re`, every pattern of the class must be one it
  // takes.  A class whose bases keep patterns only the default engine takes
  // cannot switch: its own patterns that need Python's `re` are left out.
  bool inherited_python = false, inherited_default_only = false;
  if (const auto* all = py_class_all_of(schema.kind)) {
    std::vector<FieldPlan> inherited;
    std::unordered_set<const Schema*> seen{&schema};
    for (const auto& part : all->parts)
      if (const Schema* base = find_schema(cx, part)) collect_class_fields(cx, *base, inherited, seen, 1);
    std::unordered_multimap<std::string_view, const FieldPlan*> by_name;
    for (const auto& f : inherited) {
      inherited_python = inherited_python || f.python_re;
      if (f.pattern && !f.python_re && !python_re_pattern(*f.pattern_source)) inherited_default_only = true;
      by_name.emplace(f.name(), &f);
    }
    for (auto& f : fields) {
      const auto [first, last] = by_name.equal_range(f.name());
      for (auto it = first; it != last; ++it) {
        const FieldPlan& base = *it->second;
        f.other_type = f.other_type || base.type != f.type;
        f.drops_default = f.drops_default || ((base.default_text || base.optional_none) &&
                                              !f.default_text && !f.optional_none);
      }
    }
  }
  if (python_re && !inherited_python && inherited_default_only) {
    python_re = false;
    for (auto& f : fields) {
      if (!f.python_re) continue;
      f.python_re = false;
      f.pattern.reset();
      f.notes.push_back("pattern left out (its base classes' patterns keep the default regex engine): " +
                        comment_text(*f.pattern_source));
      f.pattern_source = nullptr;
    }
  }
  if (python_re || inherited_python)
    for (auto& f : fields)
      if (f.pattern && !f.python_re) f.pattern = python_re_pattern(*f.pattern_source);

  // The class line and its configuration, then the body: the extra-field
  // annotation and the fields.
  const std::string bases = bases_text(named_bases, type_vars, m.imports);
  m.text.reserve(block.size() + name.size() + bases.size() + 160 + extra_annotation.size() + 96 * fields.size());
  m.text += block;
  m.text += "class ";
  m.text += name;
  m.text += '(';
  m.text += bases;
  m.text += "):\n";
  m.text += config_line(extra_schema ? "allow" : "ignore", python_re);
  if (extra_schema || !fields.empty()) m.text += '\n';
  if (extra_schema) {
    // Pydantic's own idiom for typed extra members; its base class declares
    // the attribute as dict[str, Any] | None, which pyright holds invariant.
    m.text += "    __pydantic_extra__: ";
    m.text += extra_annotation;
    m.text += "  # pyright: ignore[reportIncompatibleVariableOverride]\n";
  }
  for (const auto& f : fields) append_py_field(m.text, f, m.imports);
  m.text = rtrim(std::move(m.text));
  for (const auto& b : named_bases) {
    m.imports.model_names.insert(b);
    m.eager.insert(b);
  }
  return m;
}

PyModel enum_class(const std::string& name, const kind::Enum& e,
                   const std::vector<std::optional<std::string>>& members) {
  PyModel m;
  m.is_class = true;
  const bool is_int = e.base->get_if<kind::Integer>() != nullptr;
  py_imports_add(m.imports, "enum", is_int ? "IntEnum" : "StrEnum");
  m.text = "class " + name + (is_int ? "(IntEnum):\n" : "(StrEnum):\n");
  for (std::size_t i = 0; i < e.variants.size(); ++i) {
    if (!members[i]) continue;
    m.text += "    " + *members[i] + " = " + (is_int ? py_integer_literal(e.variants[i].value) : py_value_literal(e.variants[i].value)) + "\n";
  }
  m.text = rtrim(std::move(m.text));
  return m;
}

PyModel render_py_type_alias(const PyModelContext& cx, const std::string& name, const std::vector<std::string>& type_params,
                   const TypeKind& kind, bool deferred) {
  PyModel m;
  auto [block, type_vars] = render_py_type_vars(type_params, m.imports);
  PyType t = render_py_inline_type(cx.names, kind, false);
  py_imports_merge(m.imports, std::move(t.imports));
  m.text = block + alias_definition(name, type_vars, t.text, deferred, m.imports);
  return m;
}

}  // namespace

std::pair<std::string, std::vector<std::string>> render_py_type_vars(const std::vector<std::string>& type_params,
                                                                      PyImports& imports) {
  std::vector<std::string> names;
  if (type_params.empty()) return {std::string(), names};
  py_imports_add(imports, "typing", "TypeVar");
  std::string block;
  for (const auto& p : type_params) {
    names.push_back(py_type_var_name(p));
    if (!block.empty()) block += "\n";
    block += names.back() + " = TypeVar(" + string_literal(names.back()) + ")";
  }
  return {block + "\n\n\n", names};
}

void render_py_constraint_number(std::vector<std::string>& arguments, std::string_view keyword,
                                 const std::optional<NumericBound>& value) {
  if (!value) return;
  // An integer the document wrote keeps its digits; an infinite bound is no
  // bound at all.
  if (auto digits = value->integer_text()) {
    arguments.push_back(std::string(keyword) + "=" + *digits);
  } else if (std::isfinite(value->as_double())) {
    arguments.push_back(std::string(keyword) + "=" + decimal_text(value->as_double()));
  }
}

void render_py_numeric_constraints(std::vector<std::string>& arguments, std::vector<std::string>& notes,
                                   const NumericConstraints& c, bool integer) {
  if (!integer) {
    render_py_constraint_number(arguments, "ge", c.minimum);
    render_py_constraint_number(arguments, "le", c.maximum);
    render_py_constraint_number(arguments, "gt", c.exclusive_minimum);
    render_py_constraint_number(arguments, "lt", c.exclusive_maximum);
    render_py_constraint_number(arguments, "multiple_of", c.multiple_of);
    return;
  }
  // Pydantic wants whole numbers on an int: a fractional bound becomes the
  // whole bound that admits the same integers (x <= 1.5 is x <= 1, x > 0.1
  // is x >= 1); a lower and an upper bound each stand once, the stricter.
  const auto fractional = [](const std::optional<NumericBound>& b) {
    if (!b || b->is_integer()) return false;
    const double v = b->as_double();
    return std::isfinite(v) && std::trunc(v) != v;
  };
  std::optional<double> lower, upper;  // from fractional bounds, whole
  if (fractional(c.minimum)) lower = std::ceil(c.minimum->as_double());
  if (fractional(c.exclusive_minimum)) {
    const double v = std::floor(c.exclusive_minimum->as_double()) + 1;
    lower = lower ? std::max(*lower, v) : v;
  }
  if (fractional(c.maximum)) upper = std::floor(c.maximum->as_double());
  if (fractional(c.exclusive_maximum)) {
    const double v = std::ceil(c.exclusive_maximum->as_double()) - 1;
    upper = upper ? std::min(*upper, v) : v;
  }
  const auto whole = [](double v) { return decimal_text(v == 0 ? 0.0 : v); };
  if (lower && c.minimum && !fractional(c.minimum)) {
    // minimum is whole and a fractional exclusive minimum joins it.
    lower = std::max(*lower, c.minimum->as_double());
  }
  if (upper && c.maximum && !fractional(c.maximum)) upper = std::min(*upper, c.maximum->as_double());
  if (lower) arguments.push_back("ge=" + whole(*lower));
  else render_py_constraint_number(arguments, "ge", c.minimum);
  if (upper) arguments.push_back("le=" + whole(*upper));
  else render_py_constraint_number(arguments, "le", c.maximum);
  if (!fractional(c.exclusive_minimum)) render_py_constraint_number(arguments, "gt", c.exclusive_minimum);
  if (!fractional(c.exclusive_maximum)) render_py_constraint_number(arguments, "lt", c.exclusive_maximum);
  if (fractional(c.multiple_of)) {
    notes.push_back("multipleOf " + decimal_text(c.multiple_of->as_double()) +
                    " left out: an integer cannot take a fractional step");
  } else {
    render_py_constraint_number(arguments, "multiple_of", c.multiple_of);
  }
}

std::optional<std::vector<std::optional<std::string>>> py_enum_members(const kind::Enum& e) {
  const bool is_int = e.base->get_if<kind::Integer>() != nullptr;
  const bool is_str = e.base->get_if<kind::String>() != nullptr;
  if (!is_int && !is_str) return std::nullopt;
  std::vector<std::optional<std::string>> members(e.variants.size());
  NameSet taken;
  bool any = false;
  for (std::size_t i = 0; i < e.variants.size(); ++i) {
    const JsonValue& v = e.variants[i].value;
    const auto* s = std::get_if<std::string>(&v.v);
    // A StrEnum member must be a string and an IntEnum member an int (True
    // and False are ints in Python); anything else fails the class.
    const double* wide = std::get_if<double>(&v.v);
    const bool fits = is_str ? s != nullptr
                             : std::holds_alternative<std::uint64_t>(v.v) || std::holds_alternative<std::int64_t>(v.v) ||
                                   std::holds_alternative<bool>(v.v) || (wide && py_is_wide_integer(*wide));
    if (!fits) continue;
    std::string name = s ? identifier_normal_form(to_shouty_snake_case(*s)) : std::string();
    const std::string fallback = "MEMBER_" + std::to_string(i);
    if (name.empty() || !py_is_identifier(name) || is_keyword(name) || name.front() == '_' ||
        (name.front() >= '0' && name.front() <= '9') || taken.contains(name))
      name = fallback;
    if (taken.contains(name)) name = unique_name(name, taken);
    taken.insert(name);
    members[i] = std::move(name);
    any = true;
  }
  if (!any) return std::nullopt;
  return members;
}

const kind::AllOf* py_class_all_of(const TypeKind& kind) {
  if (const auto* all = kind.get_if<kind::AllOf>()) return all;
  return py_nullable_all_of(kind);
}

bool py_renders_as_class(const PyModelContext& cx, const Schema& schema, bool enums) {
  return renders_as_class_at(cx, schema, enums, 0);
}

namespace {

// What an alias, or a union of one member, names.
const TypeRef* alias_target(const TypeKind& kind) {
  if (const auto* alias = kind.get_if<kind::Alias>()) return &alias->target;
  if (const auto* one = kind.get_if<kind::OneOf>(); one && one->variants.size() == 1) return &one->variants.front();
  if (const auto* any = kind.get_if<kind::AnyOf>(); any && any->variants.size() == 1) return &any->variants.front();
  return nullptr;
}

}  // namespace

const std::string* py_class_alias_target(const PyModelContext& cx, const Schema& schema) {
  const Schema* s = &schema;
  const std::string* first = nullptr;
  for (std::size_t depth = 0; depth < 64; ++depth) {
    const TypeRef* target_ref = alias_target(s->kind);
    const auto* named = target_ref ? std::get_if<NamedRef>(&target_ref->v) : nullptr;
    if (!named || !s->type_params.empty()) return nullptr;
    const Schema* target = cx.model.schemas.find(named->name);
    if (!target) return nullptr;
    if (!first) first = &named->name;
    if (target == &schema) return nullptr;
    // A class that admits None beside stays an alias, which says so.
    if (cx.names.admits_none_beside(named->name)) return nullptr;
    if (target->type_params.empty() && py_renders_as_class(cx, *target, false)) return first;
    s = target;
  }
  return nullptr;
}

PyModel render_py_model(const PyModelContext& cx, const Schema& schema, const std::string& class_name,
                        bool deferred_alias) {
  // A nullable allOf that is a class is that class; its uses admit None
  // beside.  Otherwise it is the alias of its union.
  const auto nullable_all_of_class = [&]() -> std::optional<PyModel> {
    const kind::AllOf* all = py_nullable_all_of(schema.kind);
    auto parts = all ? all_of_parts(cx, *all, 0) : std::nullopt;
    if (!parts) return std::nullopt;
    return object_class(cx, class_name, schema, parts->bases, all_of_fields(cx, schema, *parts), nullptr);
  };
  // An alias (or a union of one member) of a recursive class that adds
  // nothing is the class itself: as a deferred alias Pydantic cannot build it.
  const auto class_itself = [&]() -> std::optional<PyModel> {
    const std::string* target = deferred_alias ? py_class_alias_target(cx, schema) : nullptr;
    if (!target) return std::nullopt;
    PyModel m;
    const std::string& cls = cx.names.class_name(*target);
    m.text = class_name + " = " + cls;
    m.imports.model_names.insert(cls);
    m.eager.insert(cls);
    return m;
  };
  return std::visit(
      Overloaded{
          [&](const kind::Object& o) {
            if (o.properties.empty() && std::holds_alternative<AdditionalProperties::Schema>(o.additional.v))
              return render_py_type_alias(cx, class_name, schema.type_params, schema.kind, deferred_alias);
            return object_class(cx, class_name, schema, {}, object_fields(o), &o.additional);
          },
          [&](const kind::Enum& e) {
            if (auto members = py_enum_members(e)) return enum_class(class_name, e, *members);
            return render_py_type_alias(cx, class_name, {}, *e.base, deferred_alias);
          },
          [&](const kind::OneOf& k) {
            if (auto m = class_itself()) return std::move(*m);
            if (auto m = nullable_all_of_class()) return std::move(*m);
            if (k.discriminator) return discriminated_alias(cx, class_name, schema, k, deferred_alias);
            return render_py_union_alias(cx, class_name, schema, k.variants, std::nullopt, deferred_alias);
          },
          [&](const kind::AnyOf& k) {
            if (auto m = class_itself()) return std::move(*m);
            if (auto m = nullable_all_of_class()) return std::move(*m);
            // A discriminated oneOf that admits null keeps its discriminator.
            const TypeKind* other = py_kind_beside_null(schema.kind);
            if (const auto* one = other ? other->get_if<kind::OneOf>() : nullptr; one && one->discriminator)
              return discriminated_alias(cx, class_name, schema, *one, deferred_alias, &k.variants);
            return render_py_union_alias(cx, class_name, schema, k.variants, std::nullopt, deferred_alias);
          },
          [&](const kind::AllOf& k) {
            if (auto parts = all_of_parts(cx, k, 0))
              return object_class(cx, class_name, schema, parts->bases, all_of_fields(cx, schema, *parts), nullptr);
            return render_py_union_alias(cx, class_name, schema, k.parts,
                               "# TODO(quillmere): allOf with non-object inline parts \u2014 rendered as Union",
                               deferred_alias);
          },
          [&](const kind::Nullable&) {
            if (auto m = nullable_all_of_class()) return std::move(*m);
            const kind::Object* o = py_nullable_class_object(schema.kind);
            if (!o) return render_py_type_alias(cx, class_name, schema.type_params, schema.kind, deferred_alias);
            // The class of the object; its uses admit None beside.
            return object_class(cx, class_name, schema, {}, object_fields(*o), &o->additional);
          },
          [&](const kind::Alias&) {
            if (auto m = class_itself()) return std::move(*m);
            return render_py_type_alias(cx, class_name, schema.type_params, schema.kind, deferred_alias);
          },
          [&](const auto&) { return render_py_type_alias(cx, class_name, schema.type_params, schema.kind, deferred_alias); },
      },
      schema.kind.v);
}

}  // namespace quillmere::python
