// Canonical JSON of a document and its SHA-256: the text is reproduced byte
// for byte across versions, since stored manifests compare digests.
//
// The writer recurses once per nesting level; the reader bounds documents
// at 1000 levels and the frames are small, so the stack is safe.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "canonical/canonical.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/sha256.h"

namespace quillmere {
namespace {

using Mapping = DocumentValue::Mapping;
using Sequence = DocumentValue::Sequence;

// One kept entry of a mapping: its key text (after looking through the
// key's tags) and its value.
struct Member {
  const std::string* key;
  const DocumentValue* value;
};

// The kept members of a mapping in canonical order: string keys only,
// stable-sorted by bytes, the last of equal keys winning.  Appended to
// `scratch` from `from` on, so nested mappings share one buffer.
void canonical_members(const Mapping& m, std::vector<Member>& scratch, std::size_t from) {
  for (const auto& [k, v] : m) {
    if (const auto* s = k.as_string()) scratch.push_back(Member{s, &v});
  }
  auto first = scratch.begin() + static_cast<std::ptrdiff_t>(from);
  std::stable_sort(first, scratch.end(),
                   [](const Member& a, const Member& b) { return *a.key < *b.key; });
  // Equal keys are adjacent and in document order: keep the last of each run.
  auto out = first;
  for (auto it = first; it != scratch.end(); ++it) {
    if (std::next(it) != scratch.end() && *std::next(it)->key == *it->key) continue;
    *out++ = *it;
  }
  scratch.erase(out, scratch.end());
}

template <class Int>
void append_integer(std::string& out, Int value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  out.append(buf, end);
}

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void write(const DocumentValue& node) {
    std::visit(Overloaded{
                   [&](std::monostate) { out_ += "null"; },
                   [&](bool b) { out_ += b ? "true" : "false"; },
                   [&](std::uint64_t u) { append_integer(out_, u); },
                   [&](std::int64_t i) { append_integer(out_, i); },
                   [&](double d) {
                     if (std::isfinite(d)) append_float_text(out_, d);
                     else out_ += "null";
                   },
                   [&](const std::string& s) { append_json_string(out_, s); },
                   [&](const Sequence& seq) {
                     out_ += '[';
                     bool first = true;
                     for (const auto& e : seq) {
                       if (!first) out_ += ',';
                       first = false;
                       write(e);
                     }
                     out_ += ']';
                   },
                   [&](const Mapping& m) { write_mapping(m); },
                   // The tag is not looked through: a tagged node is null.
                   [&](const Box<DocumentValue::Tagged>&) { out_ += "null"; },
               },
               node.v);
  }

 private:
  void write_mapping(const Mapping& m) {
    const std::size_t from = scratch_.size();
    canonical_members(m, scratch_, from);
    const std::size_t to = scratch_.size();
    out_ += '{';
    for (std::size_t i = from; i < to; ++i) {
      if (i != from) out_ += ',';
      // Copy out: nested mappings may grow the buffer.
      const Member member = scratch_[i];
      append_json_string(out_, *member.key);
      out_ += ':';
      write(*member.value);
    }
    out_ += '}';
    scratch_.resize(from);
  }

  std::string& out_;
  std::vector<Member> scratch_;
};

}  // namespace

JsonValue to_canonical_json_value(const DocumentValue& node) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return JsonValue(); },
          [](bool b) { return JsonValue(b); },
          [](std::uint64_t u) { return JsonValue(u); },
          [](std::int64_t i) { return JsonValue(i); },
          [](double d) { return std::isfinite(d) ? JsonValue(d) : JsonValue(); },
          [](const std::string& s) { return JsonValue(s); },
          [](const Sequence& seq) {
            JsonValue::Array a;
            a.reserve(seq.size());
            for (const auto& e : seq) a.push_back(to_canonical_json_value(e));
            return JsonValue(std::move(a));
          },
          [](const Mapping& m) {
            JsonValue::Object o;
            for (const auto& [k, v] : m) {
              // A later equal key replaces the earlier value.
              if (const auto* s = k.as_string()) o.insert_or_assign(*s, to_canonical_json_value(v));
            }
            return JsonValue(std::move(o));
          },
          [](const Box<DocumentValue::Tagged>&) { return JsonValue(); },
      },
      node.v);
}

std::string canonical_json(const DocumentValue& document) {
  std::string out;
  Writer(out).write(document);
  return out;
}

Sha256Digest source_hash(const DocumentValue& document) {
  return sha256_digest(canonical_json(document));
}

}  // namespace quillmere
