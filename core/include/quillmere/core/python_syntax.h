#pragma once
// Python's lexical rules, in one place: what the naming service checks for
// `preserve` method names and what the Python emitter writes names and
// literals by.  Every text from a document that reaches generated Python
// goes through one of the writers below, so that the value Python reads back
// is the document's text and nothing in it can end a literal early.
#include <string>
#include <string_view>

namespace quillmere::python {

// Python's str.isidentifier(): "_" or XID_Start, then XID_Continue; the
// text must be valid UTF-8.
bool is_identifier(std::string_view name);

// A hard keyword ("class", "None", "async", ...); soft keywords such as
// "match" and "type" are usable names.
bool is_keyword(std::string_view name);

// The form Python reads an identifier in (NFKC): "ｆｉｌｅ" and "ﬁle" both
// name "file", and an import of either looks for file.py.  Generated names
// are kept in this form so that file names, imports and uniqueness checks
// agree with what Python sees.  Invalid UTF-8 is returned unchanged.
std::string identifier_normal_form(std::string_view name);

// An identifier made only of ASCII letters, digits and "_", not starting with
// a digit, and not a keyword.
bool is_plain_identifier(std::string_view name);

// A double-quoted string literal whose value is `text`: backslash, double
// quote, tab, line feed and carriage return as \\ \" \t \n \r; NUL, the other
// C0 controls and DEL as \xNN; the other characters that source never holds
// raw (utf8::needs_escape_in_source: the C1 controls, the invisible format
// characters, the bidirectional controls, U+2028 and U+2029) as \uNNNN;
// everything else (non-ASCII included) copied as UTF-8.  Bytes that are not
// well-formed UTF-8 are written as U+FFFD, since a Python source file must
// be valid UTF-8.
std::string string_literal(std::string_view text);

// The inside of string_literal(text), without the quotes.  With `f_string`,
// "{" and "}" are doubled as well, for literal text inside an f"..." string.
std::string string_literal_body(std::string_view text, bool f_string = false);
// string_literal_body(text) appended to `out`.
void append_string_literal_body(std::string& out, std::string_view text);

// A literal whose value is the regular expression `pattern`, character for
// character (so "\b" stays a word boundary rather than a backspace).  A
// pattern without backslashes is written as string_literal; one with
// backslashes as a raw string r"..." when that can hold it (no double quote,
// no character that needs an escape in source, not ending in an odd run of
// backslashes), else as string_literal, whose escapes Python decodes before
// the regular-expression engine reads the pattern.
std::string regex_literal(std::string_view pattern);

// Text to place between the """ of a docstring whose value is `text`:
// backslashes doubled; a double quote escaped when another one follows it or
// when it ends the text (so no run of three can close the docstring and the
// closing quotes cannot swallow it); tab and carriage return as \t and \r;
// NUL and the other C0 controls but the line feed, and DEL, as \xNN; the
// other characters that need an escape in source as \uNNNN.  Line feeds
// stay.
std::string docstring_text(std::string_view text);

// `text` fit for the rest of a "# ..." comment line: line feeds and
// carriage returns become blanks; every other character that needs an
// escape in source is written as the text of its escape in a string literal
// (\t, \x00, \x1b, \x7f, \u0085, \u202e, \u2028); invalid UTF-8 becomes
// U+FFFD.
std::string comment_text(std::string_view text);

}  // namespace quillmere::python
