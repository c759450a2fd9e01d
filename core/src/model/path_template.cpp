/*
 * Splits a path template into slash-separated segments plus query and fragment parts. Each part is
 * a list of pieces, and each piece is either literal text or a parameter referenced by index.
 * Literal text is percent-encoded once the split is done. literal_text puts the literal parts back
 * together, and the two predicates inspect single segments.
 */
#include "quillmere/core/path_template.h"

namespace quillmere {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Literal text of the template as it is sent.  `after_path`: the text
// stands in the query or the fragment.
std::string sent_text(std::string_view text, bool after_path) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    // A '%' counts as already encoded only when two hex digits follow it, so "%41" is kept, while
    // "%zz" or a trailing "%4" turns the '%' into %25.
    const bool lone_percent = c == '%' && !(i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]));
    // Backslash, controls, space, DEL and a lone '%' are encoded everywhere; the apostrophe only
    // in the query and fragment. Bytes of 0x80 and above pass through unchanged, so "a b" becomes
    // "a%20b".
    if (!(c == '\\' || byte <= 0x20 || byte == 0x7F || lone_percent || (after_path && c == '\''))) {
      out += c;
      continue;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
  return out;
}

}  // namespace

PathTemplate split_path_template(std::string_view path, const std::vector<Parameter>& params) {
  PathTemplate out;
  out.segments.emplace_back();
  enum class Part { Path, Query, Fragment } part = Part::Path;
  const auto pieces = [&]() -> std::vector<PathPiece>& {
    switch (part) {
      case Part::Path: return out.segments.back();
      case Part::Query: return out.query;
      case Part::Fragment: return out.fragment;
    }
    return out.fragment;
  };
  const auto param_at = [&](std::size_t i) -> std::size_t {
    for (std::size_t p = 0; p < params.size(); ++p) {
      const std::string& key = params[p].name;
      // Picks the first parameter, in list order, whose name follows the '{' and is closed by '}'.
      // A brace that matches no parameter stays literal text.
      if (path.compare(i + 1, key.size(), key) == 0 && i + 1 + key.size() < path.size() &&
          path[i + 1 + key.size()] == '}')
        return p;
    }
    return PathPiece::kLiteral;
  };
  for (std::size_t i = 0; i < path.size();) {
    if (path[i] == '{') {
      if (const std::size_t p = param_at(i); p != PathPiece::kLiteral) {
        pieces().push_back(PathPiece{{}, p});
        i += params[p].name.size() + 2;
        continue;
      }
    }
    const char c = path[i++];
    // The '?' and '#' themselves become the first text of the query or fragment, and a '#' also
    // ends a query. A '?' inside the fragment is ordinary text.
    if (part == Part::Path && c == '?') part = Part::Query;
    if (part != Part::Fragment && c == '#') part = Part::Fragment;
    // Only in the path does '/' start a new segment, and the slash itself is dropped. A leading
    // slash therefore leaves an empty first segment, which literal_text turns back into "/...".
    if (part == Part::Path && c == '/') {
      out.segments.emplace_back();
      continue;
    }
    std::vector<PathPiece>& into = pieces();
    // Consecutive literal characters grow one piece; a parameter ends that piece.
    if (into.empty() || into.back().is_param()) into.emplace_back();
    into.back().text += c;
  }
  for (auto& segment : out.segments)
    for (PathPiece& piece : segment) piece.text = sent_text(piece.text, false);
  for (auto* rest : {&out.query, &out.fragment})
    for (PathPiece& piece : *rest) piece.text = sent_text(piece.text, true);
  return out;
}

std::string literal_text(const PathTemplate& path) {
  std::string out;
  for (std::size_t s = 0; s < path.segments.size(); ++s) {
    if (s) out += '/';
    for (const PathPiece& piece : path.segments[s]) out += piece.text;
  }
  for (const auto* rest : {&path.query, &path.fragment})
    for (const PathPiece& piece : *rest) out += piece.text;
  return out;
}

bool holds_value(const std::vector<PathPiece>& segment) {
  for (const PathPiece& piece : segment)
    if (piece.is_param()) return true;
  return false;
}

// Counts dots written as '.' or as "%2e"/"%2E". ".", ".." and "%2E." qualify, while "", "..." and
// "a." do not.
bool is_dot_segment(std::string_view text) {
  std::size_t dots = 0;
  while (!text.empty()) {
    if (text.front() == '.') {
      text.remove_prefix(1);
    } else if (text.size() >= 3 && text[0] == '%' && text[1] == '2' && (text[2] == 'e' || text[2] == 'E')) {
      text.remove_prefix(3);
    } else {
      return false;
    }
    ++dots;
  }
  return dots == 1 || dots == 2;
}

}  // namespace quillmere
