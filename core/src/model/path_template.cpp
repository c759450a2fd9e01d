#include "quillmere/core/path_template.h"

namespace quillmere {

namespace {

// Literal text of a segment that holds a value, as it is sent.  `ends_url`:
// the text ends the template, and so the URL.
std::string sent_beside_value(std::string_view text, bool ends_url) {
  std::size_t kept_end = text.size();
  if (ends_url)
    while (kept_end > 0 && static_cast<unsigned char>(text[kept_end - 1]) <= 0x20) --kept_end;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i < kept_end && c != '\\' && c != '\t' && c != '\n' && c != '\r') {
      out += c;
      continue;
    }
    constexpr std::string_view kHex = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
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
  bool in_path = true;
  const auto pieces = [&]() -> std::vector<PathPiece>& { return in_path ? out.segments.back() : out.rest; };
  const auto param_at = [&](std::size_t i) -> std::size_t {
    for (std::size_t p = 0; p < params.size(); ++p) {
      const std::string& key = params[p].name;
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
    if (in_path && (c == '?' || c == '#')) in_path = false;
    if (in_path && c == '/') {
      out.segments.emplace_back();
      continue;
    }
    std::vector<PathPiece>& into = pieces();
    if (into.empty() || into.back().is_param()) into.emplace_back();
    into.back().text += c;
  }
  for (std::size_t s = 0; s < out.segments.size(); ++s) {
    std::vector<PathPiece>& segment = out.segments[s];
    bool holds_value = false;
    for (const PathPiece& piece : segment) holds_value = holds_value || piece.is_param();
    if (!holds_value) continue;
    const bool last = s + 1 == out.segments.size() && out.rest.empty();
    for (std::size_t k = 0; k < segment.size(); ++k)
      if (!segment[k].is_param()) segment[k].text = sent_beside_value(segment[k].text, last && k + 1 == segment.size());
  }
  return out;
}

bool may_be_dot_or_empty(const std::vector<PathPiece>& segment) {
  bool holds_value = false;
  std::size_t dots = 0;
  for (const PathPiece& piece : segment) {
    if (piece.is_param()) {
      holds_value = true;
      continue;
    }
    std::string_view text = piece.text;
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
  }
  return holds_value && dots <= 2;
}

}  // namespace quillmere
