#include "quillmere/core/utf8.h"
#include "writer/manifest.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "quillmere/core/json_text.h"
#include "writer/output_dir.h"

namespace quillmere {
namespace {

// ---- Writing ---------------------------------------------------------------

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// One member with a string value; `last` leaves out the comma.
void string_member(std::string& out, int depth, std::string_view key, std::string_view value,
                   bool last) {
  indent(out, depth);
  append_json_string(out, key);
  out += ": ";
  append_json_string(out, value);
  if (!last) out += ',';
  out += '\n';
}

// ---- Reading ---------------------------------------------------------------
//
// A strict JSON reader kept beside the manifest because the manifest rules
// need what a generic tree loses: the members of an object in order with
// repeats kept (a known member given twice invalidates the manifest), and
// integers told apart from other numbers.

struct Node {
  enum class Kind : unsigned char { Null, Bool, Integer, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool negative = false;
  bool overflow = false;  // an integer too large for 64 bits
  std::uint64_t integer = 0;
  std::string text;
  std::vector<Node> items;
  std::vector<std::pair<std::string, Node>> members;
};

constexpr int kMaxDepth = 127;

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  bool document(Node& out) {
    skip_ws();
    if (!value(out, 0)) return false;
    skip_ws();
    return pos_ == s_.size();
  }

 private:
  void skip_ws() {
    while (pos_ < s_.size() &&
           (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  bool value(Node& out, int depth) {
    if (pos_ >= s_.size()) return false;
    switch (s_[pos_]) {
      case 'n': out.kind = Node::Kind::Null; return literal("null");
      case 't': out.kind = Node::Kind::Bool; return literal("true");
      case 'f': out.kind = Node::Kind::Bool; return literal("false");
      case '"': out.kind = Node::Kind::String; return string(out.text);
      case '[': return array(out, depth + 1);
      case '{': return object(out, depth + 1);
      default: return number(out);
    }
  }

  bool array(Node& out, int depth) {
    if (depth > kMaxDepth) return false;
    out.kind = Node::Kind::Array;
    ++pos_;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_ws();
      out.items.emplace_back();
      if (!value(out.items.back(), depth)) return false;
      skip_ws();
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] != ']') return false;
      ++pos_;
      return true;
    }
  }

  bool object(Node& out, int depth) {
    if (depth > kMaxDepth) return false;
    out.kind = Node::Kind::Object;
    ++pos_;
    skip_ws();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      skip_ws();
      if (pos_ >= s_.size() || s_[pos_] != '"') return false;
      out.members.emplace_back();
      if (!string(out.members.back().first)) return false;
      skip_ws();
      if (pos_ >= s_.size() || s_[pos_] != ':') return false;
      ++pos_;
      skip_ws();
      if (!value(out.members.back().second, depth)) return false;
      skip_ws();
      if (pos_ >= s_.size()) return false;
      if (s_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (s_[pos_] != '}') return false;
      ++pos_;
      return true;
    }
  }

  bool hex4(unsigned& out) {
    if (s_.size() - pos_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<unsigned>(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  bool string(std::string& out) {
    ++pos_;  // opening quote
    while (true) {
      if (pos_ >= s_.size()) return false;
      const auto c = static_cast<unsigned char>(s_[pos_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= s_.size()) return false;
      switch (s_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (s_.substr(pos_, 2) != "\\u") return false;
            pos_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;
          }
          utf8::append(out, cp);
          break;
        }
        default: return false;
      }
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(Node& out) {
    const std::size_t start = pos_;
    if (pos_ < s_.size() && s_[pos_] == '-') {
      out.negative = true;
      ++pos_;
    }
    if (pos_ >= s_.size() || !digit(s_[pos_])) return false;
    if (s_[pos_] == '0') {
      ++pos_;
    } else {
      while (pos_ < s_.size() && digit(s_[pos_])) ++pos_;
    }
    bool is_float = false;
    if (pos_ < s_.size() && s_[pos_] == '.') {
      is_float = true;
      ++pos_;
      if (pos_ >= s_.size() || !digit(s_[pos_])) return false;
      while (pos_ < s_.size() && digit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      is_float = true;
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size() || !digit(s_[pos_])) return false;
      while (pos_ < s_.size() && digit(s_[pos_])) ++pos_;
    }
    if (is_float) {
      out.kind = Node::Kind::Float;
      return true;
    }
    out.kind = Node::Kind::Integer;
    for (std::size_t i = start + (out.negative ? 1 : 0); i < pos_; ++i) {
      const auto d = static_cast<std::uint64_t>(s_[i] - '0');
      if (out.integer > (UINT64_MAX - d) / 10) out.overflow = true;
      out.integer = out.integer * 10 + d;
    }
    return true;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// The fields of a record given as an object (any order, unknown members
// skipped, a known member twice is an error) or as an array of exactly its
// fields' values in order.  Fills `fields` with pointers to the values.
bool record_fields(const Node& node, std::initializer_list<std::string_view> names,
                   std::vector<const Node*>& fields) {
  fields.assign(names.size(), nullptr);
  if (node.kind == Node::Kind::Array) {
    if (node.items.size() != names.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) fields[i] = &node.items[i];
    return true;
  }
  if (node.kind != Node::Kind::Object) return false;
  for (const auto& [key, value] : node.members) {
    std::size_t i = 0;
    for (std::string_view name : names) {
      if (key == name) {
        if (fields[i] != nullptr) return false;
        fields[i] = &value;
        break;
      }
      ++i;
    }
  }
  for (const Node* f : fields) {
    if (f == nullptr) return false;
  }
  return true;
}

bool is_string(const Node* n) { return n->kind == Node::Kind::String; }

bool valid_language(const Node& n) {
  auto named = [](std::string_view s) { return s == "python" || s == "typescript"; };
  if (n.kind == Node::Kind::String) return named(n.text);
  return n.kind == Node::Kind::Object && n.members.size() == 1 && named(n.members[0].first) &&
         n.members[0].second.kind == Node::Kind::Null;
}

}  // namespace

std::string_view language_text(Language language) {
  switch (language) {
    case Language::Python: return "python";
    case Language::Typescript: return "typescript";
  }
  return "python";
}

std::string manifest_text(const FileHashes& files, const ManifestSource& source,
                          Timestamp generated_at, Language language) {
  std::string out = "{\n";
  indent(out, 1);
  out += "\"schema_version\": 1,\n";
  string_member(out, 1, "quillmere_version", kQuillmereVersion, false);
  string_member(out, 1, "generated_at", rfc3339_text(generated_at), false);
  indent(out, 1);
  out += "\"source\": {\n";
  string_member(out, 2, "spec_sha256", source.spec_sha256, false);
  string_member(out, 2, "config_sha256", source.config_sha256, true);
  indent(out, 1);
  out += "},\n";
  string_member(out, 1, "language", language_text(language), false);
  indent(out, 1);
  if (files.empty()) {
    out += "\"files\": []\n";
  } else {
    out += "\"files\": [\n";
    std::size_t left = files.size();
    for (const auto& [path, hash] : files) {
      indent(out, 2);
      out += "{\n";
      string_member(out, 3, "path", path, false);
      string_member(out, 3, "sha256", hash, true);
      indent(out, 2);
      out += --left ? "},\n" : "}\n";
    }
    indent(out, 1);
    out += "]\n";
  }
  out += "}";
  return out;
}

std::optional<FileHashes> parse_manifest(std::string_view text) {
  Node root;
  if (!Reader(text).document(root)) return std::nullopt;
  std::vector<const Node*> m;
  if (!record_fields(root,
                     {"schema_version", "quillmere_version", "generated_at", "source", "language",
                      "files"},
                     m)) {
    return std::nullopt;
  }
  const Node& version = *m[0];
  if (version.kind != Node::Kind::Integer || version.overflow ||
      (version.negative && version.integer != 0) || version.integer > UINT32_MAX) {
    return std::nullopt;
  }
  if (!is_string(m[1]) || !is_string(m[2]) || !parse_rfc3339(m[2]->text)) return std::nullopt;
  std::vector<const Node*> src;
  if (!record_fields(*m[3], {"spec_sha256", "config_sha256"}, src) || !is_string(src[0]) ||
      !is_string(src[1])) {
    return std::nullopt;
  }
  if (!valid_language(*m[4])) return std::nullopt;
  if (m[5]->kind != Node::Kind::Array) return std::nullopt;
  FileHashes hashes;
  std::vector<const Node*> entry;
  for (const Node& item : m[5]->items) {
    if (!record_fields(item, {"path", "sha256"}, entry) || !is_string(entry[0]) ||
        !is_string(entry[1])) {
      return std::nullopt;
    }
    hashes.insert_or_assign(entry[0]->text, entry[1]->text);
  }
  return hashes;
}

FileHashes read_manifest(const OutputDir& dir) {
  const auto text = dir.read_file(kManifestName);
  if (!text) return {};
  auto parsed = parse_manifest(*text);
  if (!parsed) return {};
  return std::move(*parsed);
}

Status write_manifest(const OutputDir& dir, const FileHashes& files, const ManifestSource& source,
                      Timestamp generated_at, Language language) {
  return dir.atomic_write(kManifestName, manifest_text(files, source, generated_at, language));
}

}  // namespace quillmere
