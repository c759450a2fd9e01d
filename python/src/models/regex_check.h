#pragma once
// Whether the regular-expression engines a generated model can use accept a
// pattern, decided by each engine's own syntax.  A model whose pattern its
// engine refuses fails when its class is created, so at import: the
// package stands or falls by these answers.
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::python {

// Pydantic's default engine, Rust's `regex` crate with its default options:
// its syntax (no look-around, no backreferences, strict braces, escapes of
// ASCII punctuation only, ...), its nesting limit and, estimated on the safe
// side, its limit on the compiled size (Unicode classes repeated a few
// hundred times outgrow it).
bool rust_regex_accepts(std::string_view pattern);

// Python's `re` as Python 3.11 and later compile a str pattern, counting the
// FutureWarnings some sets raise as refusals (they fail an import under
// `-W error`).
bool python_re_accepts(std::string_view pattern);

// The pattern with spellings of the document's dialect (ECMA-262) that
// neither engine reads rewritten into ones both read the same way: named
// groups (?<name>...) as (?P<name>...), a backreference \k<name> as
// (?P=name), \0 and its octal digits as \xNN, the set [^] (any character)
// as [\s\S], and a "-" beside a class escape in a set ([\w-.]) as "\-".
// nullopt when there is nothing to rewrite.
std::optional<std::string> rewrite_ecma_pattern(std::string_view pattern);

// The pattern with what makes Python's `re` warn escaped: a "[" inside a
// set, and the second character of "--", "&&", "~~" and "||" inside a set.
// Python reads the escaped forms the same way.  nullopt when there is
// nothing to escape.
std::optional<std::string> escape_python_set_warnings(std::string_view pattern);

}  // namespace quillmere::python
