#include "json/writer.h"

#include "quillmere/core/overloaded.h"

namespace quillmere::json {
namespace {

void indent(std::string& out, std::size_t depth) { out.append(depth * 2, ' '); }

// Recursion depth is that of the value, which the reader bounds.
void append_pretty(std::string& out, const Value& value, std::size_t depth) {
  std::visit(Overloaded{
                 [&](std::nullptr_t) { out += "null"; },
                 [&](bool b) { out += b ? "true" : "false"; },
                 [&](const Value::Number& n) { out += n.text; },
                 [&](const std::string& s) { append_string(out, s); },
                 [&](const Value::Array& items) {
                   if (items.empty()) {
                     out += "[]";
                     return;
                   }
                   out += "[";
                   bool first = true;
                   for (const Value& item : items) {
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
                   for (const auto& [key, member] : members) {
                     out += first ? "\n" : ",\n";
                     first = false;
                     indent(out, depth + 1);
                     append_string(out, key);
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

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string to_pretty(const Value& value) {
  std::string out;
  append_pretty(out, value, 0);
  return out;
}

}  // namespace quillmere::json
