#include "types/inferred_size.h"

#include <algorithm>
#include <unordered_set>

#include "quillmere/core/overloaded.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/ts_type.h"
#include "types/value_fit.h"
#include "zod/unions.h"

namespace quillmere::ts {

namespace {

using Length = std::uint64_t;

// Sums saturate: every operand is at most kSaturatedSize, far below the
// type's range.
Length sum(Length a, Length b) { return std::min(a + b, kSaturatedSize); }

template <class... Rest>
Length sum(Length a, Length b, Rest... rest) {
  return sum(sum(a, b), rest...);
}

constexpr ZodTypeSize same(Length schema, Length value) { return {schema, value, value, false, false}; }

// The types' texts, as the declaration file writes them, are noted beside
// each length; "P", "O" and "I" stand for the schema, output and input
// types of the parts.
class Sizer {
 public:
  Sizer(const ApiModel& model, const std::vector<ZodTypeSize>& sizes, const std::vector<bool>& annotated)
      : model_(model), sizes_(sizes), annotated_(annotated) {}

  ZodTypeSize ref(const TypeRef& type) const {
    return std::visit(
        Overloaded{
            [&](const NamedRef& named) { return lazy(model_.schemas.index_of(named.name)); },
            [&](const InlineRef& inl) { return kind(inl.schema->kind); },
            [&](const TypeInstance& instance) {
              const std::size_t target = model_.schemas.index_of(instance.target);
              if (target == OrderedMap<Schema>::npos || model_.schemas.entry(target).second.type_params.empty())
                return lazy(target);
              // A factory's result: its own types with the arguments' types
              // in place of its parameters, which the output and input
              // types repeat.
              ZodTypeSize out = sizes_[target];
              for (const auto& [param, arg] : instance.args) {
                const ZodTypeSize a = ref(arg);
                out.schema = sum(out.schema, a.schema, a.schema, a.schema);
                out.output = sum(out.output, a.output);
                out.input = sum(out.input, a.input);
              }
              return out;
            },
        },
        type.v);
  }

  ZodTypeSize kind(const TypeKind& kind) const {
    return std::visit(
        Overloaded{
            [](const kind::Bool&) { return same(12, 7); },        // z.ZodBoolean, boolean
            [](const kind::Integer&) { return same(11, 6); },     // z.ZodNumber, number
            [](const kind::Number&) { return same(11, 6); },
            [](const kind::String&) { return same(11, 6); },      // z.ZodString, string
            [](const kind::Any&) { return ZodTypeSize{12, 7, 7, true, true}; },  // z.ZodUnknown, unknown
            [](const kind::Never&) { return same(10, 5); },       // z.ZodNever, never
            [](const kind::Null&) { return same(9, 4); },         // z.ZodNull, null
            [&](const kind::Array& a) {
              // z.ZodArray<P, "many">, O[]
              const ZodTypeSize items = ref(a.items);
              return ZodTypeSize{sum(items.schema, 20), sum(items.output, 2), sum(items.input, 2)};
            },
            [&](const kind::Object& o) { return object(o); },
            [&](const kind::Enum& e) { return enumeration(e); },
            [&](const kind::OneOf& o) { return one_of(o); },
            [&](const kind::AnyOf& o) { return members(o.variants); },
            [&](const kind::AllOf& o) {
              if (o.parts.empty()) return ZodTypeSize{12, 7, 7, true, true};
              // z.ZodIntersection<P, P>, O & O
              ZodTypeSize out = ref(o.parts.front());
              for (std::size_t i = 1; i < o.parts.size(); ++i) {
                const ZodTypeSize part = ref(o.parts[i]);
                out.schema = sum(out.schema, part.schema, 21);
                out.output = sum(out.output, part.output, 3);
                out.input = sum(out.input, part.input, 3);
              }
              return out;
            },
            [&](const kind::Alias& a) { return ref(a.target); },
            [&](const kind::Nullable& n) {
              // z.ZodNullable<P>, O | null
              const ZodTypeSize inner = this->kind(*n.inner);
              return ZodTypeSize{sum(inner.schema, 16), sum(inner.output, 7), sum(inner.input, 7)};
            },
            [&](const kind::Tuple& t) {
              // z.ZodTuple<[P, P], null>, [O, O]
              ZodTypeSize out{20, 2, 2};
              for (const TypeRef& item : t.items) {
                const ZodTypeSize s = ref(item);
                out = {sum(out.schema, s.schema, 2), sum(out.output, s.output, 2), sum(out.input, s.input, 2)};
              }
              return out;
            },
            [](const kind::TypeParam& p) {
              // The factory's argument type, and Item["_output"].
              const Length name = p.name.size();
              return ZodTypeSize{name, name + 12, name + 11};
            },
        },
        kind.v);
  }

 private:
  // z.lazy(() => XSchema): z.ZodLazy<P> with the schema's recorded size.
  ZodTypeSize lazy(std::size_t index) const {
    if (index == OrderedMap<Schema>::npos) return same(20, 3);
    ZodTypeSize s = sizes_[index];
    s.schema = sum(s.schema, 11);
    return s;
  }

  ZodTypeSize object(const kind::Object& o) const {
    const auto* additional = std::get_if<AdditionalProperties::Schema>(&o.additional.v);
    ZodTypeSize out;
    if (o.properties.empty()) {
      if (additional != nullptr) {
        // z.ZodRecord<z.ZodString, P>, Record<string, O>
        const ZodTypeSize value = ref(additional->schema);
        out = {sum(value.schema, 27), sum(value.output, 16), sum(value.input, 16)};
      } else if (std::holds_alternative<AdditionalProperties::Any>(o.additional.v)) {
        out = {39, 24, 24};
      } else {
        out = {45, 2, 2};  // z.ZodObject<{}, "strip", z.ZodTypeAny, {}, {}>, {}
      }
    } else {
      // Per property "key: P;" in the shape, "key?: O;" and "key?: I;".
      Length shape = 0, output = 0, input = 0;
      for (const auto& [name, property] : o.properties) {
        const Length key = name.size() + (typescript::is_ascii_identifier_name(name) ? 3 : 5);
        const ZodTypeSize value = ref(property.schema);
        if (property.required) {
          shape = sum(shape, key, value.schema);
          output = sum(output, key, value.output);
          input = sum(input, key, value.input);
        } else if (zod_writes_default(property, model_)) {
          // z.ZodDefault<P>: present in the output, optional in the input.
          shape = sum(shape, key, value.schema, 14);
          output = sum(output, key, value.output);
          input = sum(input, key, value.input, 13);
        } else {
          // z.ZodOptional<P>, O | undefined (unknown holds undefined)
          shape = sum(shape, key, value.schema, 15);
          output = sum(output, key, value.output, value.output_unknown ? 1 : 13);
          input = sum(input, key, value.input, value.input_unknown ? 1 : 13);
        }
      }
      if (additional == nullptr) {
        // z.ZodObject<{shape}, "strip", z.ZodTypeAny, {O}, {I}>
        out = {sum(shape, output, input, 47), sum(output, 2), sum(input, 2)};
      } else {
        // With a catchall C the output and input types are written as
        // z.objectOutputType<{shape}, C, "strip">: the shape's zod types
        // three times over.
        const Length catchall = ref(additional->schema).schema;
        out = {sum(sum(shape, shape, shape), sum(catchall, catchall, catchall), 91),
               sum(shape, catchall, 33), sum(shape, catchall, 32)};
      }
    }
    if (zod_reads_own_keys(o)) {
      // z.ZodEffects<P, O, unknown>
      out = {sum(out.schema, out.output, 25), out.output, 7, out.output_unknown, true};
    }
    if (o.properties.find("__proto__") != nullptr) {
      // Wrapped to keep that member: z.ZodEffects<z.ZodType<unknown,
      // z.ZodTypeDef, unknown>, O, unknown>
      out = {sum(out.output, 66), out.output, 7, out.output_unknown, true};
    }
    return out;
  }

  ZodTypeSize enumeration(const kind::Enum& e) const {
    if (e.variants.empty()) return same(10, 5);
    // The literal types, "a" | "b", in every one of the three types.
    Length literals = 0;
    bool strings = std::holds_alternative<kind::String>(e.base->v);
    for (const EnumVariant& variant : e.variants) {
      literals = sum(literals, render_ts_literal(variant.value).size(), 3);
      strings = strings && (variant.value.is_null() || std::holds_alternative<std::string>(variant.value.v));
    }
    // z.ZodEnum<["a", "b"]>, or a z.ZodUnion<[z.ZodLiteral<1>, ...]>.
    const Length schema = strings ? sum(literals, 12) : sum(literals, 14 * e.variants.size(), 12);
    return {schema, literals, literals};
  }

  ZodTypeSize one_of(const kind::OneOf& o) const {
    if (!o.discriminator) return members(o.variants);
    const auto annotated = [&](std::string_view name) {
      const std::size_t index = model_.schemas.index_of(name);
      return index != OrderedMap<Schema>::npos && annotated_[index];
    };
    // z.discriminatedUnion<"tag", [P, P]> is about as long as z.ZodUnion<[P, P]>.
    if (zod_discriminated_form_applies(o, model_, annotated) || !zod_tagged_form_applies(o, model_))
      return members(o.variants);
    // z.ZodEffects<z.ZodType<I, z.ZodTypeDef, I>, O, I>: every variant's
    // input type, the selected variants' output types.
    Length input = 0, output = 0;
    std::unordered_set<std::string_view> seen;
    for (const TypeRef& variant : o.variants) {
      const std::string_view name = std::get<NamedRef>(variant.v).name;
      if (seen.insert(name).second)
        input = sum(input, lazy(model_.schemas.index_of(name)).input, seen.size() > 1 ? 3 : 0);
    }
    seen.clear();
    for (const auto& [tag, schema] : zod_tag_table(o, model_)) {
      if (seen.insert(schema).second)
        output = sum(output, lazy(model_.schemas.index_of(schema)).output, seen.size() > 1 ? 3 : 0);
    }
    return {sum(input, input, input, output, 45), output, input};
  }

  ZodTypeSize members(const std::vector<TypeRef>& refs) const {
    if (refs.empty()) return same(10, 5);
    if (refs.size() == 1) return ref(refs.front());
    // z.ZodUnion<[P, P]>, O | O
    ZodTypeSize out{14, 0, 0};
    for (const TypeRef& r : refs) {
      const ZodTypeSize s = ref(r);
      out = {sum(out.schema, s.schema, 2), sum(out.output, s.output, 3), sum(out.input, s.input, 3)};
    }
    return out;
  }

  const ApiModel& model_;
  const std::vector<ZodTypeSize>& sizes_;
  const std::vector<bool>& annotated_;
};

}  // namespace

InferredTypeSizes::InferredTypeSizes(const ApiModel& model)
    : model_(model), sizes_(model.schemas.size()), annotated_(model.schemas.size(), false) {}

ZodTypeSize InferredTypeSizes::measure(std::size_t index) const {
  return Sizer(model_, sizes_, annotated_).kind(model_.schemas.entry(index).second.kind);
}

void InferredTypeSizes::record(std::size_t index, ZodTypeSize size) { sizes_[index] = size; }

void InferredTypeSizes::record_annotated(std::size_t index, bool input_unknown) {
  // z.ZodType<T, z.ZodTypeDef, T or unknown>, T being the declared type as
  // the package's index exports it: import("../index.ts").Name.
  annotated_[index] = true;
  const Length name = sum(21, model_.schemas.entry(index).first.size());
  const Length input = input_unknown ? 7 : name;
  sizes_[index] = {sum(name, input, 27), name, input, false, input_unknown};
}

}  // namespace quillmere::ts
