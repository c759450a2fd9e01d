/*
 * Renders the core model's types, JSON values and test outcomes as compact one-line text, so
 * schema tests can compare whole results as short strings. json_text, ref_text and kind_text call
 * one another: a reference may hold an inline schema whose kind holds further references, and
 * enums print their values as JSON. numeric_text and refs_text are shared pieces of the kind
 * rendering. parse_yaml and outcome turn a parse or lowering result into something a test can
 * compare, recording a gtest failure instead of throwing.
 */
#pragma once
// A compact one-line text of model types, so that tables of schema tests can
// state a whole expected type in a few characters:
//   named "@Pet", instance "Page<T=@Pet>", inline "Id:kind";
//   kinds: bool, integer[int64]{min=1}, number, string[uuid]{min=1,max=2,pattern=x},
//   array(items){min=..,max=..,unique}, object{a!:ref,b:ref,+extra=ref|-extra},
//   enum<base>[values], oneOf(a|b){disc=p,k->V}, anyOf(a|b), allOf(a&b),
//   alias(ref), ?kind (nullable), any, never, null, tuple(a,b), $T (type parameter).
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"
#include "quillmere/core/yaml.h"

namespace quillmere::testing {

// Doubles get an "f" suffix so they stay distinct from integers with the same digits: an array of
// unsigned 1 and double 1.5 reads [1,1.5f]. Arrays and objects are joined with commas and no
// spaces, and object members follow the container's iteration order.
inline std::string json_text(const JsonValue& v) {
  return std::visit(
      Overloaded{
          [](std::nullptr_t) -> std::string { return "null"; },
          [](bool b) -> std::string { return b ? "true" : "false"; },
          [](std::uint64_t u) -> std::string { return std::to_string(u); },
          [](std::int64_t i) -> std::string { return std::to_string(i); },
          [](double d) -> std::string { return fmt::format("{}f", d); },
          [](const std::string& s) -> std::string { return debug_string(s); },
          [](const JsonValue::Array& a) -> std::string {
            std::string out = "[";
            // Only elements after the first get a leading comma, so an empty array gives "[]".
            for (std::size_t i = 0; i < a.size(); ++i) out += (i ? "," : "") + json_text(a[i]);
            return out + "]";
          },
          [](const JsonValue::Object& o) -> std::string {
            std::string out = "{";
            bool first = true;
            for (const auto& [k, v] : o) {
              out += (first ? "" : ",") + k + ":" + json_text(v);
              first = false;
            }
            return out + "}";
          },
      },
      v.v);
}

// Declared ahead because ref_text prints inline schemas through kind_text, while kind_text prints
// items, parts and variants through ref_text.
inline std::string kind_text(const TypeKind& kind);

// A named reference prints as "@name", an inline schema as "id:kind", and an instance as
// "target<name=ref,...>" in the order of its argument container.
inline std::string ref_text(const TypeRef& ref) {
  return std::visit(Overloaded{
                        [](const NamedRef& n) { return "@" + n.name; },
                        [](const InlineRef& in) { return in.schema->id + ":" + kind_text(in.schema->kind); },
                        [](const TypeInstance& inst) {
                          std::string out = inst.target + "<";
                          bool first = true;
                          for (const auto& [name, arg] : inst.args) {
                            out += (first ? "" : ",") + name + "=" + ref_text(arg);
                            first = false;
                          }
                          return out + ">";
                        },
                    },
                    ref.v);
}

// The separator goes only between references, so an empty list gives an empty string and one
// reference gives just its text.
inline std::string refs_text(const std::vector<TypeRef>& refs, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < refs.size(); ++i) out += (i ? std::string(sep) : "") + ref_text(refs[i]);
  return out;
}

// Writes only the bounds that are present, always in the order min, max, xmin, xmax, mul, each
// printed as a double: minimum 1 and multiple_of 2 give "{min=1,mul=2}". With no bounds the result
// is empty, so a bare kind reads "integer".
inline std::string numeric_text(const NumericConstraints& c) {
  std::string out;
  auto add = [&](std::string_view name, const std::optional<NumericBound>& v) {
    if (v) out += fmt::format("{}{}={}", out.empty() ? "" : ",", name, v->as_double());
  };
  add("min", c.minimum);
  add("max", c.maximum);
  add("xmin", c.exclusive_minimum);
  add("xmax", c.exclusive_maximum);
  add("mul", c.multiple_of);
  return out.empty() ? "" : "{" + out + "}";
}

inline std::string kind_text(const TypeKind& kind) {
  // Indexed by the format's integer value, so these names must stay in the same order as the
  // format's enumerators.
  static constexpr std::string_view kStringFormats[] = {
      "date-time", "date", "time", "duration", "email", "hostname", "ipv4",
      "ipv6", "uri", "uri-reference", "uuid", "byte", "binary", "password"};
  return std::visit(
      Overloaded{
          [](const kind::Bool&) -> std::string { return "bool"; },
          [](const kind::Integer& k) -> std::string {
            // An absent format adds nothing; any format other than Int32 prints as "[int64]".
            std::string f = k.format ? (*k.format == IntegerFormat::Int32 ? "[int32]" : "[int64]") : "";
            return "integer" + f + numeric_text(k.constraints);
          },
          [](const kind::Number& k) -> std::string {
            std::string f = k.format ? (*k.format == NumberFormat::Float ? "[float]" : "[double]") : "";
            return "number" + f + numeric_text(k.constraints);
          },
          [](const kind::String& k) -> std::string {
            std::string out = "string";
            if (k.format) out += fmt::format("[{}]", kStringFormats[static_cast<int>(*k.format)]);
            std::string c;
            if (k.constraints.min_length) c += fmt::format("min={}", *k.constraints.min_length);
            if (k.constraints.max_length)
              c += fmt::format("{}max={}", c.empty() ? "" : ",", *k.constraints.max_length);
            if (k.constraints.pattern)
              c += fmt::format("{}pattern={}", c.empty() ? "" : ",", *k.constraints.pattern);
            // Braces appear only when at least one length or pattern constraint is set.
            return c.empty() ? out : out + "{" + c + "}";
          },
          [](const kind::Array& k) -> std::string {
            std::string c;
            if (k.constraints.min_items) c += fmt::format("min={}", *k.constraints.min_items);
            if (k.constraints.max_items)
              c += fmt::format("{}max={}", c.empty() ? "" : ",", *k.constraints.max_items);
            if (k.constraints.unique_items) c += fmt::format("{}unique", c.empty() ? "" : ",");
            // The constraints follow the item type, as in "array(@Pet){min=1,unique}".
            return "array(" + ref_text(k.items) + ")" + (c.empty() ? "" : "{" + c + "}");
          },
          [](const kind::Object& k) -> std::string {
            std::string out = "object{";
            bool first = true;
            for (const auto& [name, p] : k.properties) {
              out += (first ? "" : ",") + name + (p.required ? "!" : "") + ":" + ref_text(p.schema);
              first = false;
            }
            // Forbidden extras print "-extra", a schema prints "+extra=ref", and Any prints
            // nothing. The comma before them depends on whether any property was written, so an
            // object with no properties that forbids extras reads "object{-extra}".
            std::visit(Overloaded{
                           [&](const AdditionalProperties::Forbidden&) {
                             out += std::string(first ? "" : ",") + "-extra";
                           },
                           [](const AdditionalProperties::Any&) {},
                           [&](const AdditionalProperties::Schema& s) {
                             out += std::string(first ? "" : ",") + "+extra=" + ref_text(s.schema);
                           },
                       },
                       k.additional.v);
            return out + "}";
          },
          [](const kind::Enum& k) -> std::string {
            // The base kind is printed first, then each variant's value as JSON text, as in
            // "enum<string>[...]".
            std::string out = "enum<" + kind_text(*k.base) + ">[";
            for (std::size_t i = 0; i < k.variants.size(); ++i)
              out += (i ? "," : "") + json_text(k.variants[i].value);
            return out + "]";
          },
          [](const kind::OneOf& k) -> std::string {
            std::string out = "oneOf(" + refs_text(k.variants, "|") + ")";
            // Each mapping entry is appended as ",value->name" after the property name, in the
            // mapping's iteration order.
            if (k.discriminator) {
              out += "{disc=" + k.discriminator->property_name;
              for (const auto& [value, name] : k.discriminator->mapping) out += "," + value + "->" + name;
              out += "}";
            }
            return out;
          },
          [](const kind::AnyOf& k) -> std::string { return "anyOf(" + refs_text(k.variants, "|") + ")"; },
          [](const kind::AllOf& k) -> std::string { return "allOf(" + refs_text(k.parts, "&") + ")"; },
          [](const kind::Alias& k) -> std::string { return "alias(" + ref_text(k.target) + ")"; },
          [](const kind::Nullable& k) -> std::string { return "?" + kind_text(*k.inner); },
          [](const kind::Any&) -> std::string { return "any"; },
          [](const kind::Never&) -> std::string { return "never"; },
          [](const kind::Null&) -> std::string { return "null"; },
          [](const kind::Tuple& k) -> std::string { return "tuple(" + refs_text(k.items, ",") + ")"; },
          [](const kind::TypeParam& k) -> std::string { return "$" + k.name; },
      },
      kind.v);
}

// Parses a test document; a parse failure fails the test and gives null.
inline DocumentValue parse_yaml(std::string_view text) {
  auto document = parse_document(text);
  if (!document.has_value()) {
    ADD_FAILURE() << "test document does not parse: " << document.error() << "\n" << text;
    // Hands back a default DocumentValue after the recorded failure, so the test keeps running
    // rather than aborting at this point.
    return DocumentValue();
  }
  return std::move(document).value();
}

// "invalid spec at ...: ..." or the value's text.
template <class T, class F>
std::string outcome(const Result<T>& result, F&& text) {
  // The caller's text function is applied only to a value; an error always shows its own display
  // text, so one expected string can cover either case.
  return result.has_value() ? text(result.value()) : result.error().display();
}

}  // namespace quillmere::testing
