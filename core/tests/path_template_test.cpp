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
// <index> and each literal piece in brackets, then "|" and the rest.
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
  if (!t.rest.empty()) out += "|" + pieces(t.rest);
  return out;
}

TEST(PathTemplate, SegmentsPiecesAndTheTextSentBesideAValue) {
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
      // The path ends at the first "?" or "#" outside a placeholder.
      {"/s/{t}?x={u}#f", {"t", "u"}, "/[s]/<0>|[?x=]<1>[#f]"},
      {"/s/{a?b}/c#d/e", {"a?b"}, "/[s]/<0>/[c]|[#d/e]"},
      {"/{a}%2e/..", {"a"}, "/<0>[%2e]/[..]"},
      // Beside a value: backslash, tab, CR and LF anywhere, spaces and
      // control characters ending the template; elsewhere as written.
      {"/x\\y\t/{a}\\{b}\t\r\n", {"a", "b"}, "/[x\\y\t]/<0>[%5C]<1>[%09%0D%0A]"},
      {"/{a} \x01 ", {"a"}, "/<0>[%20%01%20]"},
      {"/{a} b /c ", {"a"}, "/<0>[ b ]/[c ]"},
      {"/{a} ?q ", {"a"}, "/<0>[ ]|[?q ]"},
      {"/{a}/", {"a"}, "/<0>/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shape(split_path_template(c.path, params(c.names))), c.expected);
  }
}

// Only literal text of at most two dots (also written %2e) lets values make
// a segment ".", ".." or empty.
TEST(PathTemplate, SegmentsValuesCanMakeDotsOrEmpty) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"{a}", true},          {"{a}{b}", true},      {".{a}", true},       {"{a}%2E", true},
      {"%2e{a}.", true},      {"..{a}", true},       {"...{a}", false},    {"{a}.json", false},
      {"%2e%2E{a}%2e", false}, {"{a}%2", false},     {"{a}\\", false},    {"..", false},
      {"", false},
  };
  for (const auto& [segment, expected] : cases) {
    SCOPED_TRACE(segment);
    const PathTemplate t = split_path_template("/" + segment, params({"a", "b"}));
    ASSERT_EQ(t.segments.size(), 2u);
    EXPECT_EQ(may_be_dot_or_empty(t.segments[1]), expected);
  }
}

}  // namespace
}  // namespace quillmere
