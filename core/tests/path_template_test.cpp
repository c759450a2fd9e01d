#include "quillmere/core/path_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

std::vector<Parameter> params(const std::vector<std::string>& names) {
  std::vector<Parameter> out;
  for (const std::string& name : names) {
    Parameter p;
    p.name = name;
    out.push_back(std::move(p));
  }
  return out;
}

// The template written back with "/" between segments, each parameter as
// <index> and each literal piece in brackets, then "?" and the query's
// pieces, then "#" and the fragment's.
std::string shape(const PathTemplate& t) {
  const auto pieces = [](const std::vector<PathPiece>& all) {
    std::string out;
    for (const PathPiece& piece : all)
      out += piece.is_param() ? "<" + std::to_string(piece.param) + ">" : "[" + piece.text + "]";
    return out;
  };
  std::string out;
  for (std::size_t s = 0; s < t.segments.size(); ++s) {
    if (s) out += '/';
    out += pieces(t.segments[s]);
  }
  if (!t.query.empty()) out += " ? " + pieces(t.query);
  if (!t.fragment.empty()) out += " # " + pieces(t.fragment);
  return out;
}

TEST(PathTemplate, SegmentsPiecesAndTheTextSent) {
  struct Case {
    std::string path;
    std::vector<std::string> names;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/pets", {}, "/[pets]"},
      {"/pets/{id}/toys/{toy}.json", {"id", "toy"}, "/[pets]/<0>/[toys]/<1>[.json]"},
      // The first parameter of a name; a placeholder of none, or unclosed,
      // is text.
      {"/{a}{a}/{b}/{a", {"a", "a"}, "/<0><0>/[{b}]/[{a]"},
      // The path ends at the first "?" or "#" outside a placeholder; the
      // query at the first "#" after it.
      {"/s/{t}?x={u}#f", {"t", "u"}, "/[s]/<0> ? [?x=]<1> # [#f]"},
      {"/s/{a?b}/c#d/e?f", {"a?b"}, "/[s]/<0>/[c] # [#d/e?f]"},
      {"/rest?method=flickr.photos.search", {}, "/[rest] ? [?method=flickr.photos.search]"},
      {"/{a}%2e/..", {"a"}, "/<0>[%2e]/[..]"},
      // Backslashes, spaces and control characters, wherever they stand.
      {"/x\\y\t/{a}\\{b}\t\r\n", {"a", "b"}, "/[x%5Cy%09]/<0>[%5C]<1>[%09%0D%0A]"},
      {"/{a} \x01 ", {"a"}, "/<0>[%20%01%20]"},
      {"/{a} b /c \x7F", {"a"}, "/<0>[%20b%20]/[c%20%7F]"},
      {"/users/ {id}", {"id"}, "/[users]/[%20]<0>"},
      {"/{a} ?q r\t#f g", {"a"}, "/<0>[%20] ? [?q%20r%09] # [#f%20g]"},
      // A "%" that begins no escape stands for itself; one that does is
      // kept, whatever the case of its digits.
      {"/p/%{x}./%2{x}/%4F%e/%zz%", {"x"}, "/[p]/[%25]<0>[.]/[%252]<0>/[%4F%25e]/[%25zz%25]"},
      {"/q?a=%{x}&b=%2f%2", {"x"}, "/[q] ? [?a=%25]<0>[&b=%2f%252]"},
      // A "'" in the query or fragment, where only one URL parser encodes
      // it; in the path both keep it.
      {"/it's?q='a'#'", {}, "/[it's] ? [?q=%27a%27] # [#%27]"},
      {"/{a}/", {"a"}, "/<0>/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shape(split_path_template(c.path, params(c.names))), c.expected);
  }
}

TEST(PathTemplate, LiteralTextAsSent) {
  EXPECT_EQ(literal_text(split_path_template("/bs/a\\b/c d?q='x' %#f\t", {})),
            "/bs/a%5Cb/c%20d?q=%27x%27%20%25#f%09");
  EXPECT_EQ(literal_text(split_path_template("/rest?method=flickr.photos.search", {})),
            "/rest?method=flickr.photos.search");
}

TEST(PathTemplate, SegmentsThatHoldAValue) {
  const PathTemplate t = split_path_template("/a/{x}.json/b{y}/c?d={x}", params({"x", "y"}));
  ASSERT_EQ(t.segments.size(), 5u);
  const std::vector<bool> expected = {false, false, true, true, false};
  for (std::size_t s = 0; s < t.segments.size(); ++s) EXPECT_EQ(holds_value(t.segments[s]), expected[s]) << s;
}

// The segments URL parsers remove ("." and "..", each dot also "%2e").
TEST(PathTemplate, DotSegments) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {".", true},     {"..", true},    {"%2e", true},   {"%2E", true},   {"%2e.", true},
      {".%2E", true},  {"%2e%2E", true}, {"", false},    {"...", false},  {".a", false},
      {"%2e%2e.", false}, {"%2", false}, {"%252e", false}, {"%2f", false}, {". ", false},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(is_dot_segment(text), expected);
  }
}

}  // namespace
}  // namespace quillmere
