#include "quillmere/core/typescript_syntax.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fmt/format.h>

#include <string>

#include "support/source_chars.h"

namespace quillmere::typescript {
namespace {

TEST(TypescriptNames, IdentifiersAndReservedWords) {
  struct Case {
    std::string name;
    bool identifier, ascii, binding;
  };
  const Case cases[] = {
      {"name", true, true, true},
      {"_id", true, true, true},
      {"$ref", true, true, true},
      {"a1", true, true, true},
      {"default", true, true, false},
      {"class", true, true, false},
      {"new", true, true, false},
      {"package", true, true, false},
      {"await", true, true, false},
      {"yield", true, true, false},
      {"eval", true, true, false},
      {"arguments", true, true, false},
      {"null", true, true, false},
      {"undefined", true, true, true},  // a global, not a reserved word
      {"type", true, true, true},       // contextual in TypeScript
      {"\xC3\xA9t\xC3\xA9", true, false, true},  // "été"
      {"1st", false, false, false},
      {"x-rate-limit", false, false, false},
      {"first name", false, false, false},
      {"", false, false, false},
      {"\xFF", false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_identifier_name(c.name), c.identifier) << c.name;
    EXPECT_EQ(is_ascii_identifier_name(c.name), c.ascii) << c.name;
    EXPECT_EQ(is_binding_identifier(c.name), c.binding) << c.name;
  }
}

TEST(TypescriptLiterals, StringLiteral) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"t\tn\nr\r", "\"t\\tn\\nr\\r\""},
      {"ff\f esc\x1b[2K del\x7f", "\"ff\\x0c esc\\x1b[2K del\\x7f\""},  // never raw
      {"ls\xE2\x80\xA8", "\"ls\\u2028\""},                   // legal, but shown as a line break
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {std::string("n\0" "1", 3), "\"n\\x001\""},  // never an octal-looking \01
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(string_literal(in), out) << in;
}

TEST(TypescriptLiterals, TemplateLiteralText) {
  const std::pair<std::string, std::string> cases[] = {
      {"/pets", "/pets"},
      {"/a`b", "/a\\`b"},
      {"/${x}", "/\\${x}"},
      {"/$x", "/$x"},
      {"/a\\b", "/a\\\\b"},
      {"cr\rlf\n", "cr\\rlf\\n"},
      {std::string("/\0" "0", 3), "/\\x000"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(template_literal_text(in), out) << in;
}

TEST(TypescriptLiterals, RegexLiteralBody) {
  const std::pair<std::string, std::string> cases[] = {
      {"^a/b$", "^a\\/b$"},
      {"^a\\/b$", "^a\\/b$"},              // an escaped slash passes through
      {"\\d+", "\\d+"},
      {"[/]", "[\\/]"},
      {"", "(?:)"},                         // "//" would start a comment
      {"*a", "\\*a"},                       // "/*" would start a comment
      {"a*", "a*"},
      {"ab\\", "ab\\\\"},                   // cannot escape the closing slash
      {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},
      {"a\xE2\x80\xA8" "b", "a\\u2028b"},
      {"a\xE2\x80\xA9" "b", "a\\u2029b"},
      {"a\\\nb", "a\\nb"},                  // an escaped terminator
      {"a\\\xE2\x80\xA8", "a\\u2028"},
      {"\\\xC3\xA9", "\\\xC3\xA9"},         // escaped multi-byte character
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(regex_literal_body(in), out) << in;
}

TEST(TypescriptLiterals, PortableRegex) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"^[a-z0-9_-]+$", true},
      {"^a/b$", true},
      {"\\d{3}-\\d{4}\\-", true},
      {"^[\\w.\\-]+$", true},
      {"(?:ab)+|c*?", true},
      {"(?<year>\\d{4})-\\k<year>", true},
      {"(?<=a)b(?!c)", true},
      {"(a)(b)\\2", true},
      {"[\\x41-\\x5A\\u00e9]", true},
      {"a{", true},
      {"a{2,}", true},
      {"\\Z", true},      // an identity escape without the Unicode flag
      {"[[:alpha:]]", true},
      {"line\nbreak", true},
      {"\xC3\xA9+", true},
      {"(?i)abc", false},
      {"(?P<x>a)", false},
      {"\\p{L}+", false},
      {"[\\p{L}\\p{N}]", false},
      {"*a", false},
      {"a**", false},
      {"{1}", false},
      {"a{2,1}", false},
      {"a{10,9}", false},
      {"[z-a]", false},
      {"[\\d-z]", false},
      {"(a)\\2", false},
      {"\\8", false},
      {"\\k<x>(?<y>a)", false},
      {"(?<a>x)(?<a>y)", false},
      {"\\x4", false},
      {"\\u12", false},
      {"(ab", false},
      {"ab)", false},
      {"[ab", false},
      {"ab\\", false},
      {"^$*", false},
      {"\xF0\x9F\x98\x80", true},
      {"[\xF0\x9F\x98\x80]", false},
      {std::string(500, '(') + std::string(500, ')'), false},
  };
  for (const auto& [pattern, portable] : cases)
    EXPECT_EQ(is_portable_regex(pattern), portable) << pattern;
}

TEST(TypescriptLiterals, BlockCommentText) {
  EXPECT_EQ(block_comment_text("Returns a/*b*/ value."), "Returns a/*b* / value.");
  EXPECT_EQ(block_comment_text("**/"), "** /");
  EXPECT_EQ(block_comment_text("*/*/"), "* /* /");
  EXPECT_EQ(block_comment_text("line\nbreak"), "line\nbreak");
  // NUL and the layout controls are written as escapes; neighbours of the
  // same lead byte (U+2065, U+206A, U+2014) and other text stay.
  const std::pair<std::string, std::string> controls[] = {
      {std::string("a\0b", 3), "a\\u0000b"},
      {"x\xE2\x80\xAAy\xE2\x80\xAEz", "x\\u202ay\\u202ez"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\u2066\\u2069"},
      {"\xE2\x80\xA9\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x94", "\\u2029\xE2\x81\xA5\xE2\x81\xAA\xE2\x80\x94"},
      {"\xE2\x80", "\xE2\x80"},
  };
  for (const auto& [in, out] : controls) EXPECT_EQ(block_comment_text(in), out) << in;
}

// What a literal writes for an ASCII control or DEL.
std::string control_escape(std::uint32_t code) {
  switch (code) {
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return fmt::format("\\x{:02x}", code);
  }
}

// What JSON writes for an ASCII control or DEL.
std::string json_control_escape(std::uint32_t code) {
  switch (code) {
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return fmt::format("\\u{:04x}", code);
  }
}

// Every character that makes source read or act differently from what it
// holds, and none other of the Basic Multilingual Plane, is written as its
// escape by every writer of text from a document (the characters each
// writer's own syntax escapes are tested above); in a regular expression
// also when it is escaped (an identity escape of the same character); a
// comment keeps the line feed and writes the rest as the text of \uXXXX.
TEST(TypescriptLiterals, EveryWriterEscapesExactlyWhatSourceMustNotHoldRaw) {
  for (const auto& [code, raw, u_escape, escaped] : testing::bmp_source_chars()) {
    const std::string shown = !escaped ? raw : code < 0x80 ? control_escape(code) : u_escape;
    if (code != '"' && code != '\\') {
      ASSERT_EQ(string_literal("a" + raw), "\"a" + shown + "\"") << std::hex << code;
      const std::string json = !escaped ? raw : code < 0x80 ? json_control_escape(code) : u_escape;
      const JsonValue value(
          JsonValue::Array{JsonValue(raw), JsonValue(JsonValue::Object{{raw, JsonValue(nullptr)}})});
      ASSERT_EQ(json_literal(value), "[\"" + json + "\",{\"" + json + "\":null}]") << std::hex << code;
    }
    if (code != '`' && code != '\\') {
      ASSERT_EQ(template_literal_text(raw + "`"), shown + "\\`") << std::hex << code;
    }
    if (code != '/' && code != '\\') {
      ASSERT_EQ(regex_literal_body("[" + raw + "]"), "[" + shown + "]") << std::hex << code;
    }
    ASSERT_EQ(regex_literal_body("\\" + raw), escaped ? shown : "\\" + raw) << std::hex << code;
    ASSERT_EQ(block_comment_text(raw), code == '\n' || !escaped ? raw : u_escape) << std::hex << code;
  }
}

// ASCII characters are decided without asking ICU; the answers must be
// its ID_Start / ID_Continue (with "$" and "_" allowed anywhere).
TEST(TypescriptNames, AsciiIdentifierCharactersFollowTheUnicodeProperties) {
  for (int c = 1; c < 0x80; ++c) {
    const std::string ch(1, static_cast<char>(c));
    const bool extra = c == '$' || c == '_';
    EXPECT_EQ(is_identifier_name(ch), extra || u_hasBinaryProperty(c, UCHAR_ID_START)) << c;
    EXPECT_EQ(is_identifier_name("a" + ch), extra || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE)) << c;
  }
}

}  // namespace
}  // namespace quillmere::typescript
