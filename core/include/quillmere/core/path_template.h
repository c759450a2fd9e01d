#pragma once
// An operation's path template cut the way a URL parser reads the path it
// becomes, for the emitters that fill it with values: which segments hold
// a value, and the literal text beside a value as it must be sent.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere {

// Literal text, or the value of the path parameter at `param`.
struct PathPiece {
  static constexpr std::size_t kLiteral = static_cast<std::size_t>(-1);
  std::string text;  // literal text as it is sent
  std::size_t param = kLiteral;
  bool is_param() const { return param != kLiteral; }
};

struct PathTemplate {
  // The segments between "/", up to the first "?" or "#" outside a
  // placeholder: segment i is element i of the sent path split at "/".
  std::vector<std::vector<PathPiece>> segments;
  // That "?" or "#" and what follows it, sent as written (with its
  // placeholders filled); empty when the path has neither.
  std::vector<PathPiece> rest;
};

// `path` in pieces: each "{name}" of a path parameter (the first one of
// `params` with that wire name) becomes a parameter piece, everything else
// literal text.  In a segment that holds a value, literal text the URL
// layer would rewrite is percent-encoded, so that it cannot carry the value
// out of its segment: a backslash (read as "/"), tabs and line breaks
// (dropped) wherever they stand, and spaces and control characters that end
// the whole template (stripped from the end of a URL).  Other text, and
// every segment without a value, stays as written.
PathTemplate split_path_template(std::string_view path, const std::vector<Parameter>& params);

// Whether the values in a segment can make it ".", ".." or empty as a
// server reads it, whatever their types: the segment holds a value, and
// its literal text is nothing but at most two dots, each "." or "%2e"
// (which a server that decodes before it normalises reads as one).  Values
// are percent-encoded before they are put in, so only literal text writes
// "%2e"; any other literal text keeps the segment from ever being one.
bool may_be_dot_or_empty(const std::vector<PathPiece>& segment);

}  // namespace quillmere
