#pragma once
// An operation's path template cut the way a URL parser reads the path it
// becomes, for the emitters that fill it with values: which segments hold
// a value, and the literal text as it must be sent.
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
  // From that "?" up to the first "#" after it: the query the template
  // writes, "?" included; empty when the path has none.
  std::vector<PathPiece> query;
  // From the "#" that ends the path or the query on: a fragment, which is
  // never sent; empty when there is none.
  std::vector<PathPiece> fragment;
};

// `path` in pieces: each "{name}" of a path parameter (the first one of
// `params` with that wire name) becomes a parameter piece, everything else
// literal text.  Literal text that the URL layers of the clients would
// read differently is percent-encoded wherever it stands, so that every
// client sends one request and no text can carry a value out of its
// segment: a backslash (read as "/" by one, sent by the other), spaces and
// control characters (dropped or stripped by one, refused or encoded by
// the other), a "%" that does not begin an escape (it would complete one
// with the value after it), and in the query and fragment a "'".  Other
// text stays as written.
PathTemplate split_path_template(std::string_view path, const std::vector<Parameter>& params);

// The template's literal text as it is sent, "/" between segments: the
// whole path of a template that holds no value.
std::string literal_text(const PathTemplate& path);

// Whether a segment holds a value.  A server may read such a segment after
// decoding it, so any value can make it, or a piece of it, "." or "..":
// the clients check each of them once the values are in.
bool holds_value(const std::vector<PathPiece>& segment);

// Whether literal text is a dot segment as URL parsers read it: "." or
// "..", each dot also written "%2e" or "%2E".
bool is_dot_segment(std::string_view text);

}  // namespace quillmere
