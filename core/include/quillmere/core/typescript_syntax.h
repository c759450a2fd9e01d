#pragma once
// TypeScript's (ECMAScript's) lexical rules, in one place: what the naming
// service checks for `preserve` method names and what the TypeScript
// emitter writes names, literals and comments by.  Text from a document
// reaches generated TypeScript only through the writers below.
#include <string>
#include <string_view>

#include "quillmere/core/json_value.h"

namespace quillmere::typescript {

// An IdentifierName: ID_Start, "$" or "_", then ID_Continue, "$", ZWNJ or
// ZWJ; the text must be valid UTF-8.  Reserved words are IdentifierNames
// (valid as property and method names).
bool is_identifier_name(std::string_view name);

// The conservative identifier the emitter writes bare as a property key: an
// ASCII letter, "_" or "$", then ASCII letters, digits, "_" or "$".
bool is_ascii_identifier_name(std::string_view name);

// A word that cannot name a binding (parameter, variable, function, class)
// in module code, which is always strict: the keywords, the literals null,
// true and false, the strict-mode future reserved words (let, static,
// implements, interface, package, private, protected, public), yield, await
// (reserved in modules), and eval and arguments (not bindable in strict
// code).
bool is_reserved_word(std::string_view name);

// An identifier name that can name a binding in a module.
bool is_binding_identifier(std::string_view name);

// A double-quoted string literal: tab, line feed and carriage return as \t,
// \n and \r, the double quote and the backslash escaped, NUL, the other C0
// controls and DEL as \xNN, the other characters that source never holds
// raw (utf8::needs_escape_in_source: the C1 controls, the invisible format
// characters, the bidirectional controls, U+2028 and U+2029) as \uNNNN in
// lower case; every other character copied.
std::string string_literal(std::string_view text);
void append_string_literal(std::string& out, std::string_view text);

// Text placed between the backquotes of a template literal (or between its
// substitutions): the backslash, the backquote and "$" before "{" escaped,
// tab, carriage return and line feed written \t, \r and \n (a raw carriage
// return would be read back as a line feed), the other characters that need
// an escape in source as string_literal writes them.
std::string template_literal_text(std::string_view text);

// A JSON value written as TypeScript, as an expression or as a literal type:
// its compact JSON text, with DEL and the characters past ASCII that need an
// escape in source written \uNNNN in its strings (append_json_source_string;
// JSON escapes the C0 controls itself).
std::string json_literal(const JsonValue& value);
void append_json_literal(std::string& out, const JsonValue& value);

// The body of a regular-expression literal /{body}/ for a pattern: an
// unescaped "/" becomes "\/"; escapes pass through as written; every line
// terminator (LF, CR, U+2028, U+2029), which would end the literal, is
// written as its escape \n, \r, \u2028, \u2029, tab as \t, the other C0
// controls and DEL as \xNN and the other characters that need an escape in
// source as \uNNNN (also after a backslash, where either is an identity
// escape of the same character); a trailing lone
// backslash is doubled so it cannot escape the closing "/"; a leading "*" is
// escaped so the literal cannot open a comment; the empty pattern becomes
// "(?:)", as RegExp's own source text writes it.
std::string regex_literal_body(std::string_view pattern);

// Whether a pattern is a regular expression that JavaScript accepts as a
// literal without flags and that TypeScript's checker of regex literals
// accepts too.  Conservative: a construct of another dialect ("(?i)",
// "(?P<n>", \p{...} outside Unicode mode), a quantifier with nothing to
// repeat or bounds out of order, a class range out of order, a
// backreference to no group, a repeated group name, a malformed escape or an
// unbalanced bracket answers no, and so do a few rare forms that JavaScript
// would accept (a range with a class escape at one end, a quantified
// assertion, a character outside the Basic Multilingual Plane in a class).
bool is_portable_regex(std::string_view pattern);

// Text placed inside a /* ... */ comment: every "*/" becomes "* /" (left to
// right, non-overlapping), so the comment cannot be closed early; line feeds
// stay; every other character that needs an escape in source (the carriage
// return and the tab among them) is written as the text of its escape
// \u0000, \u000d, \u001b, \u202a, \u2028, ..., so that none reaches the
// source raw.
std::string block_comment_text(std::string_view text);

}  // namespace quillmere::typescript
