// JSON fast path: most specs are JSON, and simdjson reads them several
// times faster than the general YAML reader.  It only ever accepts texts
// on which both roads agree; everything else falls back to the YAML reader.
#include <simdjson.h>

#include <string_view>
#include <unordered_set>
#include <vector>

#include "yaml/keyed_hash.h"
#include "yaml/reader.h"

namespace quillmere::yaml {
namespace {

// Same limit as the YAML reader; deeper texts take the YAML road for its
// error.  simdjson bounds its own depth as well, so the recursion below is
// bounded and its frames are small.
constexpr std::size_t kMaxDepth = 1000;

class Builder {
 public:
  bool build(simdjson::dom::element e, DocumentValue& out, std::size_t depth) {
    using simdjson::dom::element_type;
    switch (e.type()) {
      case element_type::NULL_VALUE:
        out = DocumentValue();
        return true;
      case element_type::BOOL:
        out = DocumentValue(bool(e.get_bool().value_unsafe()));
        return true;
      case element_type::INT64:
        out = DocumentValue(std::int64_t(e.get_int64().value_unsafe()));
        return true;
      case element_type::UINT64:
        out = DocumentValue(std::uint64_t(e.get_uint64().value_unsafe()));
        return true;
      case element_type::DOUBLE:
        out = DocumentValue(double(e.get_double().value_unsafe()));
        return true;
      case element_type::STRING:
        out = DocumentValue(std::string(e.get_string().value_unsafe()));
        return true;
      case element_type::ARRAY: {
        if (depth + 1 > kMaxDepth) return false;
        DocumentValue::Sequence seq;
        simdjson::dom::array a = e.get_array().value_unsafe();
        seq.reserve(a.size());
        for (simdjson::dom::element child : a) {
          seq.emplace_back();
          if (!build(child, seq.back(), depth + 1)) return false;
        }
        out = DocumentValue(std::move(seq));
        return true;
      }
      case element_type::OBJECT: {
        if (depth + 1 > kMaxDepth) return false;
        DocumentValue::Mapping map;
        simdjson::dom::object o = e.get_object().value_unsafe();
        map.reserve(o.size());
        // Duplicate keys send the text to the YAML road, which reports them
        // with their position.  Small objects compare in a row, large ones
        // through a set whose hash no text can steer.
        constexpr std::size_t kSetFrom = 16;
        std::unordered_set<std::string_view, KeyedStringHash> seen;
        std::vector<std::string_view> keys;
        for (auto field : o) {
          const std::string_view key = field.key;
          if (keys.size() < kSetFrom) {
            for (auto k : keys)
              if (k == key) return false;
            keys.push_back(key);
            if (keys.size() == kSetFrom) seen.insert(keys.begin(), keys.end());
          } else if (!seen.insert(key).second) {
            return false;
          }
          map.emplace_back(DocumentValue(std::string(key)), DocumentValue());
          if (!build(field.value, map.back().second, depth + 1)) return false;
        }
        out = DocumentValue(std::move(map));
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::optional<DocumentValue> parse_json_fast(std::string_view text) {
  // Only texts that begin, after JSON blanks, with "{" or "[": a scalar
  // root, a byte-order mark or a YAML text is left to the YAML reader.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || (text[first] != '{' && text[first] != '[')) return std::nullopt;
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  DocumentValue out;
  if (!Builder().build(root, out, 0)) return std::nullopt;
  return out;
}

}  // namespace quillmere::yaml
