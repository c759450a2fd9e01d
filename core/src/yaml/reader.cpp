// The YAML reader: libfyaml's event stream feeding our own tree builder.
// No library document layer is used, so "<<" keys stay ordinary keys and
// every alias becomes a copy of its anchored node.
#include <fmt/format.h>
#include <libfyaml.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "quillmere/core/utf8.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/yaml.h"
#include "yaml/keyed_hash.h"
#include "yaml/reader.h"
#include "yaml/scalar.h"

namespace quillmere {
namespace {

// Deeper documents are refused; every recursive walk over a tree (copying,
// comparing, destroying, the canonical writer, the upconversion) relies on
// this bound to stay well inside the stack.
constexpr std::size_t kMaxDepth = 1000;
// Alias expansion may create at most this many nodes, or ten times the
// nodes written in the text when that is more; and it may copy at most this
// many bytes of scalar and tag text, or ten times the text's size when that
// is more.  A few aliased long scalars stay under the node budget while
// copying gigabytes.
constexpr std::uint64_t kMinNodeBudget = 1'000'000;
constexpr std::uint64_t kMinByteBudget = std::uint64_t{64} << 20;
constexpr std::uint64_t kBudgetFactor = 10;

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

struct Pos {
  int line = 1;
  int column = 1;
};

std::string located(std::string_view message, Pos pos) {
  return fmt::format("{} at line {} column {}", message, pos.line, pos.column);
}

Pos position_of_offset(std::string_view s, std::size_t offset) {
  Pos pos;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (s[i] == '\n') {
      ++pos.line;
      line_start = i + 1;
    }
  }
  // Columns count characters; the prefix of the line is valid UTF-8.
  for (std::size_t i = line_start; i < offset; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++pos.column;
  return pos;
}

// Feeds a key to the hasher, consistently with DocumentValue's equality
// (both zeros of a float hash alike).  Keys are bounded in depth like every
// node, so the recursion is bounded too.
void hash_key(const DocumentValue& k, yaml::KeyedHasher& h) {
  h.add_u64(k.v.index());
  std::visit(Overloaded{
                 [&](std::monostate) {},
                 [&](bool b) { h.add_u64(b); },
                 [&](std::uint64_t u) { h.add_u64(u); },
                 [&](std::int64_t i) { h.add_u64(static_cast<std::uint64_t>(i)); },
                 [&](double d) { h.add_u64(d == 0.0 ? 0 : std::bit_cast<std::uint64_t>(d)); },
                 [&](const std::string& s) { h.add_string(s); },
                 [&](const DocumentValue::Sequence& seq) {
                   h.add_u64(seq.size());
                   for (const auto& e : seq) hash_key(e, h);
                 },
                 [&](const DocumentValue::Mapping& m) {
                   h.add_u64(m.size());
                   for (const auto& [ek, ev] : m) {
                     hash_key(ek, h);
                     hash_key(ev, h);
                   }
                 },
                 [&](const Box<DocumentValue::Tagged>& t) {
                   h.add_string(t->tag);
                   hash_key(t->value, h);
                 },
             },
             k.v);
}

// The duplicate-key check's hash: keyed per process, so that no document
// can make its keys collide.
std::uint64_t key_hash(const DocumentValue& k) {
  yaml::KeyedHasher h;
  hash_key(k, h);
  return h.finish();
}

// The text a scalar holds: its string, and the tag wrapped around it.
std::uint64_t scalar_bytes(const DocumentValue& value) {
  std::uint64_t bytes = 0;
  const DocumentValue* v = &value;
  if (const auto* t = std::get_if<Box<DocumentValue::Tagged>>(&v->v)) {
    bytes += (*t)->tag.size();
    v = &(*t)->value;
  }
  if (const auto* s = std::get_if<std::string>(&v->v)) bytes += s->size();
  return bytes;
}

std::string_view token_text(fy_token* t) {
  if (!t) return {};
  std::size_t len = 0;
  const char* s = fy_token_get_text(t, &len);
  return s ? std::string_view(s, len) : std::string_view();
}

// The short form of a core tag ("!!int"), else the tag as resolved.
std::string tag_display(std::string_view tag) {
  if (tag.starts_with(kCoreTagPrefix)) return "!!" + std::string(tag.substr(kCoreTagPrefix.size()));
  return std::string(tag);
}

struct ParserDeleter {
  void operator()(fy_parser* p) const { fy_parser_destroy(p); }
};
struct DiagDeleter {
  void operator()(fy_diag* d) const { fy_diag_destroy(d); }
};

class TreeBuilder {
 public:
  explicit TreeBuilder(std::string_view text) : text_(text) {}

  Expected<DocumentValue, std::string> run();

 private:
  struct Anchor {
    bool open = true;  // its node has started and not yet ended
    DocumentValue value;
    std::uint64_t size = 0;  // nodes in the anchored subtree
    std::uint64_t bytes = 0;  // scalar and tag text in it
    std::size_t height = 0;  // nesting levels of collections in it
  };

  struct Frame {
    bool is_map = false;
    DocumentValue node;
    std::string tag;  // wrapped around the node when it closes; empty: none
    std::optional<std::string> anchor;
    Pos pos;
    std::uint64_t nodes_at_start = 0;
    std::uint64_t bytes_at_start = 0;
    std::size_t height = 0;  // highest child
    bool has_key = false;
    DocumentValue key;
    std::vector<std::uint64_t> key_hashes;  // one per entry
    std::unique_ptr<std::unordered_multimap<std::uint64_t, std::uint32_t>> key_index;
  };

  using Step = std::optional<std::string>;  // an error message, or nothing

  Step handle(fy_event* e);
  Step on_scalar(fy_event* e);
  Step on_alias(fy_event* e);
  Step on_collection_start(fy_event* e, bool is_map);
  Step on_collection_end();
  Step add(DocumentValue value, std::size_t height, Pos pos);
  Step add_key(Frame& f, DocumentValue key, Pos pos);
  Step charge(std::uint64_t copies, std::uint64_t bytes);
  void define_anchor(const std::string& name, const DocumentValue& value, std::uint64_t size,
                     std::uint64_t bytes, std::size_t height);

  Pos event_pos(fy_event* e) {
    if (const fy_mark* m = fy_event_start_mark(e)) last_pos_ = Pos{m->line + 1, m->column + 1};
    return last_pos_;
  }

  // Where a node's text begins: its anchor or tag when it has one, the
  // opening quote of a quoted scalar, the "*" of an alias.
  Pos node_pos(fy_event* e, fy_token* anchor, fy_token* tag, int lead) {
    Pos pos = event_pos(e);
    const fy_mark* first = nullptr;
    for (fy_token* t : {anchor, tag}) {
      if (!t) continue;
      const fy_mark* m = fy_token_start_mark(t);
      if (m && (!first || m->input_pos < first->input_pos)) first = m;
    }
    if (first) return Pos{first->line + 1, first->column + 1};
    pos.column = std::max(1, pos.column - lead);
    return pos;
  }

  std::string_view text_;
  std::vector<Frame> frames_;
  std::unordered_map<std::string, Anchor> anchors_;
  std::optional<DocumentValue> root_;
  int documents_ = 0;
  Pos last_pos_;
  std::uint64_t text_nodes_ = 0;  // nodes written in the text, aliases included
  std::uint64_t tree_nodes_ = 0;  // nodes in the tree being built
  std::uint64_t tree_bytes_ = 0;  // scalar and tag text in the tree being built
  std::uint64_t copied_ = 0;      // nodes created by copying anchored nodes
  std::uint64_t copied_bytes_ = 0;  // scalar and tag text copied with them
};

Expected<DocumentValue, std::string> TreeBuilder::run() {
  if (auto bad = utf8::first_invalid(text_); bad != std::string_view::npos)
    return unexpected(located("invalid UTF-8", position_of_offset(text_, bad)));
  // libfyaml stops reading at a NUL byte as if the text ended there, which
  // would silently drop the rest of the document.
  if (auto nul = text_.find('\0'); nul != std::string_view::npos)
    return unexpected(located("NUL byte", position_of_offset(text_, nul)));

  fy_diag_cfg dcfg;
  fy_diag_cfg_default(&dcfg);
  dcfg.fp = nullptr;
  dcfg.level = FYET_ERROR;
  std::unique_ptr<fy_diag, DiagDeleter> diag(fy_diag_create(&dcfg));
  if (!diag) return unexpected(std::string("cannot start the YAML reader"));
  fy_diag_set_collect_errors(diag.get(), true);

  fy_parse_cfg cfg{};
  // Sloppy flow indentation: a multi-line flow collection may close at the
  // column of its key, or in column 1, as many real descriptions write it.
  cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2 |
                                              FYPCF_JSON_NONE | FYPCF_SLOPPY_FLOW_INDENTATION);
  cfg.diag = diag.get();
  std::unique_ptr<fy_parser, ParserDeleter> parser(fy_parser_create(&cfg));
  if (!parser) return unexpected(std::string("cannot start the YAML reader"));
  // An empty text: libfyaml wants a valid pointer even for no bytes.
  static constexpr char kEmpty[] = "";
  if (fy_parser_set_string(parser.get(), text_.empty() ? kEmpty : text_.data(), text_.size()) != 0)
    return unexpected(std::string("cannot start the YAML reader"));

  while (fy_event* e = fy_parser_parse(parser.get())) {
    Step err = handle(e);
    fy_parser_event_free(parser.get(), e);
    if (err) return unexpected(std::move(*err));
  }
  if (fy_parser_get_stream_error(parser.get())) {
    void* it = nullptr;
    while (fy_diag_error* de = fy_diag_errors_iterate(diag.get(), &it)) {
      if (de->type >= FYET_ERROR && de->msg)
        return unexpected(located(de->msg, Pos{std::max(de->line, 1), std::max(de->column, 1)}));
    }
    return unexpected(located("invalid YAML", last_pos_));
  }
  if (!root_) return DocumentValue();
  return std::move(*root_);
}

TreeBuilder::Step TreeBuilder::handle(fy_event* e) {
  if (documents_ > 1) return located("more than one document in the stream", event_pos(e));
  switch (e->type) {
    case FYET_DOCUMENT_START:
      if (++documents_ > 1) {
        // An implicit start has no position; the next node shows where the
        // second document begins.
        if (fy_event_start_mark(e) == nullptr) return std::nullopt;
        return located("more than one document in the stream", event_pos(e));
      }
      return std::nullopt;
    case FYET_SCALAR:
      return on_scalar(e);
    case FYET_ALIAS:
      return on_alias(e);
    case FYET_SEQUENCE_START:
      return on_collection_start(e, false);
    case FYET_MAPPING_START:
      return on_collection_start(e, true);
    case FYET_SEQUENCE_END:
    case FYET_MAPPING_END:
      event_pos(e);
      return on_collection_end();
    default:
      return std::nullopt;
  }
}

TreeBuilder::Step TreeBuilder::on_scalar(fy_event* e) {
  ++text_nodes_;
  ++tree_nodes_;
  const std::string_view text = token_text(e->scalar.value);
  const fy_scalar_style style = fy_token_scalar_style(e->scalar.value);
  const bool plain = style == FYSS_PLAIN;
  const bool quoted = style == FYSS_SINGLE_QUOTED || style == FYSS_DOUBLE_QUOTED;
  const Pos pos = node_pos(e, e->scalar.anchor, e->scalar.tag, quoted ? 1 : 0);
  DocumentValue value;
  if (e->scalar.tag == nullptr) {
    value = plain ? yaml::resolve_plain(text) : DocumentValue(std::string(text));
  } else {
    const std::string_view tag = token_text(e->scalar.tag);
    if (tag == "!") {
      value = DocumentValue(std::string(text));
    } else if (tag.starts_with(kCoreTagPrefix) &&
               (tag.substr(kCoreTagPrefix.size()) == "str" ||
                tag.substr(kCoreTagPrefix.size()) == "int" ||
                tag.substr(kCoreTagPrefix.size()) == "float" ||
                tag.substr(kCoreTagPrefix.size()) == "bool" ||
                tag.substr(kCoreTagPrefix.size()) == "null" ||
                tag.substr(kCoreTagPrefix.size()) == "seq" ||
                tag.substr(kCoreTagPrefix.size()) == "map")) {
      const std::string_view kind = tag.substr(kCoreTagPrefix.size());
      std::optional<DocumentValue> v;
      if (kind == "str") v = DocumentValue(std::string(text));
      else if (kind == "int") v = yaml::resolve_int(text);
      else if (kind == "float") v = yaml::resolve_float(text);
      else if (kind == "bool") v = yaml::resolve_bool(text);
      else if (kind == "null") v = yaml::resolve_null(text);
      if (!v) {
        if (kind == "seq" || kind == "map")
          return located(fmt::format("tag {} cannot apply to a scalar", tag_display(tag)), pos);
        return located(fmt::format("value {:?} cannot be read as {}", std::string(text),
                                   tag_display(tag)),
                       pos);
      }
      value = std::move(*v);
    } else {
      value = DocumentValue::tagged(
          std::string(tag), plain ? yaml::resolve_plain(text) : DocumentValue(std::string(text)));
    }
  }
  const std::uint64_t bytes = scalar_bytes(value);
  tree_bytes_ += bytes;
  if (fy_token* anchor = e->scalar.anchor) {
    define_anchor(std::string(token_text(anchor)), value, 1, bytes, 0);
    if (auto err = charge(1, bytes)) return located(*err, pos);
  }
  return add(std::move(value), 0, pos);
}

TreeBuilder::Step TreeBuilder::on_alias(fy_event* e) {
  const Pos pos = node_pos(e, nullptr, nullptr, 1);
  ++text_nodes_;
  const std::string name(token_text(e->alias.anchor));
  auto it = anchors_.find(name);
  if (it == anchors_.end()) return located(fmt::format("undefined alias {:?}", name), pos);
  const Anchor& a = it->second;
  if (a.open)
    return located(fmt::format("alias {:?} refers to a node that is still open", name), pos);
  if (frames_.size() + a.height > kMaxDepth)
    return located(fmt::format("nesting deeper than {} levels", kMaxDepth), pos);
  if (auto err = charge(a.size, a.bytes)) return located(*err, pos);
  tree_nodes_ += a.size;
  tree_bytes_ += a.bytes;
  return add(a.value, a.height, pos);
}

TreeBuilder::Step TreeBuilder::on_collection_start(fy_event* e, bool is_map) {
  fy_token* tag_token = is_map ? e->mapping_start.tag : e->sequence_start.tag;
  fy_token* anchor_token = is_map ? e->mapping_start.anchor : e->sequence_start.anchor;
  const Pos pos = node_pos(e, anchor_token, tag_token, 0);
  if (frames_.size() + 1 > kMaxDepth)
    return located(fmt::format("nesting deeper than {} levels", kMaxDepth), pos);
  Frame f;
  f.is_map = is_map;
  f.pos = pos;
  f.nodes_at_start = tree_nodes_;
  f.bytes_at_start = tree_bytes_;
  ++text_nodes_;
  ++tree_nodes_;
  if (is_map) f.node = DocumentValue(DocumentValue::Mapping{});
  else f.node = DocumentValue(DocumentValue::Sequence{});
  if (tag_token) {
    const std::string_view tag = token_text(tag_token);
    const std::string_view own = is_map ? "map" : "seq";
    if (tag.starts_with(kCoreTagPrefix)) {
      const std::string_view kind = tag.substr(kCoreTagPrefix.size());
      if (kind == own) {
        // The collection's own kind: nothing to record.
      } else if (kind == "str" || kind == "int" || kind == "float" || kind == "bool" ||
                 kind == "null" || kind == "seq" || kind == "map") {
        return located(fmt::format("tag {} cannot apply to a {}", tag_display(tag),
                                   is_map ? "mapping" : "sequence"),
                       pos);
      } else {
        f.tag = std::string(tag);
      }
    } else if (tag != "!") {
      f.tag = std::string(tag);
    }
    tree_bytes_ += f.tag.size();
  }
  if (anchor_token) {
    std::string name(token_text(anchor_token));
    // Redefining an anchor hides the earlier node from later aliases; until
    // this node ends, an alias to the name refers to a node still open.
    anchors_[name] = Anchor{};
    f.anchor = std::move(name);
  }
  frames_.push_back(std::move(f));
  return std::nullopt;
}

TreeBuilder::Step TreeBuilder::on_collection_end() {
  Frame f = std::move(frames_.back());
  frames_.pop_back();
  const std::size_t height = f.height + 1;
  const std::uint64_t size = tree_nodes_ - f.nodes_at_start;
  const std::uint64_t bytes = tree_bytes_ - f.bytes_at_start;
  DocumentValue node = f.tag.empty() ? std::move(f.node)
                                     : DocumentValue::tagged(std::move(f.tag), std::move(f.node));
  if (f.anchor) {
    define_anchor(*f.anchor, node, size, bytes, height);
    if (auto err = charge(size, bytes)) return located(*err, f.pos);
  }
  return add(std::move(node), height, f.pos);
}

void TreeBuilder::define_anchor(const std::string& name, const DocumentValue& value,
                                std::uint64_t size, std::uint64_t bytes,
                                std::size_t height) {
  Anchor& a = anchors_[name];
  a.open = false;
  a.value = value;
  a.size = size;
  a.bytes = bytes;
  a.height = height;
}

// Counts nodes, and the text they hold, created by copying against the
// budgets.
TreeBuilder::Step TreeBuilder::charge(std::uint64_t copies, std::uint64_t bytes) {
  copied_ += copies;
  copied_bytes_ += bytes;
  const std::uint64_t budget = std::max(kMinNodeBudget, kBudgetFactor * text_nodes_);
  if (copied_ > budget)
    return fmt::format("alias expansion exceeds the budget of {} nodes", budget);
  const std::uint64_t byte_budget =
      std::max(kMinByteBudget, kBudgetFactor * static_cast<std::uint64_t>(text_.size()));
  if (copied_bytes_ > byte_budget)
    return fmt::format("alias expansion exceeds the budget of {} bytes", byte_budget);
  return std::nullopt;
}

TreeBuilder::Step TreeBuilder::add(DocumentValue value, std::size_t height, Pos pos) {
  if (frames_.empty()) {
    root_ = std::move(value);
    return std::nullopt;
  }
  Frame& f = frames_.back();
  f.height = std::max(f.height, height);
  if (!f.is_map) {
    std::get<DocumentValue::Sequence>(f.node.v).push_back(std::move(value));
    return std::nullopt;
  }
  if (!f.has_key) return add_key(f, std::move(value), pos);
  auto& m = std::get<DocumentValue::Mapping>(f.node.v);
  m.emplace_back(std::move(f.key), std::move(value));
  f.has_key = false;
  return std::nullopt;
}

TreeBuilder::Step TreeBuilder::add_key(Frame& f, DocumentValue key, Pos pos) {
  // Small mappings compare hashes in a row; larger ones switch to a hash
  // index so that a mapping of many keys stays linear.
  constexpr std::size_t kIndexFrom = 16;
  auto& m = std::get<DocumentValue::Mapping>(f.node.v);
  const std::uint64_t h = key_hash(key);
  bool duplicate = false;
  if (f.key_index) {
    auto [lo, hi] = f.key_index->equal_range(h);
    for (auto it = lo; it != hi && !duplicate; ++it) duplicate = m[it->second].first == key;
  } else {
    for (std::size_t i = 0; i < f.key_hashes.size() && !duplicate; ++i)
      duplicate = f.key_hashes[i] == h && m[i].first == key;
  }
  if (duplicate) {
    if (const auto* s = key.plain_string())
      return located(fmt::format("duplicate mapping key {:?}", *s), pos);
    return located("duplicate mapping key", pos);
  }
  f.key_hashes.push_back(h);
  if (f.key_index) {
    f.key_index->emplace(h, static_cast<std::uint32_t>(m.size()));
  } else if (f.key_hashes.size() > kIndexFrom) {
    f.key_index = std::make_unique<std::unordered_multimap<std::uint64_t, std::uint32_t>>();
    for (std::size_t i = 0; i < f.key_hashes.size(); ++i)
      f.key_index->emplace(f.key_hashes[i], static_cast<std::uint32_t>(i));
  }
  f.key = std::move(key);
  f.has_key = true;
  return std::nullopt;
}

}  // namespace

namespace yaml {

Expected<DocumentValue, std::string> parse_yaml(std::string_view text) {
  return TreeBuilder(text).run();
}

}  // namespace yaml

Expected<DocumentValue, std::string> parse_document(std::string_view text) {
  // JSON texts take the fast road when it accepts them; it builds the same
  // tree, and leaves every text it refuses to the YAML reader's errors.
  if (auto json = yaml::parse_json_fast(text)) return std::move(*json);
  return yaml::parse_yaml(text);
}

}  // namespace quillmere
