/*
 * Renders a Value as JSON text by recursive descent into one output string. depth counts nesting
 * levels, and each level adds two spaces of indent. Strings and keys are written through
 * append_json_string, and numbers are copied from their stored source text.
 */
#include "json/writer.h"

#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"

namespace quillmere::json {
namespace {

// Example: depth 3 appends six spaces.
void indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

// Recursion depth is that of the value, which the reader bounds.
void append_pretty(std::string& out, const Value& value, std::size_t depth) {
  std::visit(Overloaded{
                 [&](std::nullptr_t) { out += "null"; },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](const Value::Number& n) { out += n.text; },
                 [&](const std::string& s) { append_json_string(out, s); },
                 [&](const Value::Array& items) {
                   // An empty container prints inline, so no blank indented line appears between
                   // its brackets.
                   if (items.empty()) {
                     out += "[]";
                     return;
                   }
                   out += "[";
                   bool first = true;
                   for (const Value& item : items) {
                     // The separator is written before each item rather than after it, so the last
                     // item carries no comma; the closer is indented at the container's own depth.
                     out += first ? "\n" : ",\n";
                     first = false;
                     indent(out, depth + 1);
                     append_pretty(out, item, depth + 1);
                   }
                   out += "\n";
                   indent(out, depth);
                   out += "]";
                 },
                 [&](const Value::Object& members) {
                   if (members.empty()) {
                     out += "{}";
                     return;
                   }
                   out += "{";
                   bool first = true;
                   // Members come out in std::map key order, not source order.
                   for (const auto& [key, member] : members) {
                     out += first ? "\n" : ",\n";
                     first = false;
                     indent(out, depth + 1);
                     append_json_string(out, key);
                     out += ": ";
                     append_pretty(out, member, depth + 1);
                   }
                   out += "\n";
                   indent(out, depth);
                   out += "}";
                 },
             },
             value.v);
}

}  // namespace


// Example: {"a":[1]} becomes "{\n  \"a\": [\n    1\n  ]\n}", with no final line break.
std::string to_pretty(const Value& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

}  // namespace quillmere::json
