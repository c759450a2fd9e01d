#include "quillmere/core/python_syntax.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fmt/format.h>

#include <string>

#include "support/source_chars.h"

namespace quillmere::python {
namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(PythonSyntax, StringLiteralEscapesWhatWouldBreakOrChangeTheValue) {
  const Case cases[] = {
      {"abc", "\"abc\""},
      {"", "\"\""},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a\\b", R"("a\\b")"},
      {"t\tn\nr\r", R"("t\tn\nr\r")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"bell\x07 esc\x1b del\x7f", R"("bell\x07 esc\x1b del\x7f")"},
      {"caf\xC3\xA9 \xE2\x80\x94", "\"caf\xC3\xA9 \xE2\x80\x94\""},
      {"{braces}", "\"{braces}\""},
      {"bad\xFF", "\"bad\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) EXPECT_EQ(string_literal(c.input), c.expected) << c.input;
}

TEST(PythonSyntax, FStringBodyDoublesBraces) {
  EXPECT_EQ(string_literal_body("/a/{x}/\"q\"", true), R"(/a/{{x}}/\"q\")");
  EXPECT_EQ(string_literal_body("/a/{x}", false), "/a/{x}");
}

TEST(PythonSyntax, RegexLiteralKeepsThePatternAsItsValue) {
  const Case cases[] = {
      {"^[a-z]+$", "\"^[a-z]+$\""},
      {R"(^\d+\b$)", R"(r"^\d+\b$")"},
      {R"(a\\)", R"(r"a\\")"},
      // A raw string cannot end in one backslash nor hold a double quote.
      {R"(a\)", R"("a\\")"},
      {R"(\d"x)", R"("\\d\"x")"},
      {"\\d\n", R"("\\d\n")"},
      {"\"", R"("\"")"},
  };
  for (const auto& c : cases) EXPECT_EQ(regex_literal(c.input), c.expected) << c.input;
}

TEST(PythonSyntax, DocstringTextCannotCloseTheDocstring) {
  const Case cases[] = {
      {"Info for a pet", "Info for a pet"},
      {"say \"hi\" now", "say \"hi\" now"},
      {"three \"\"\" quotes", R"(three \"\"" quotes)"},
      {"ends with \"", R"(ends with \")"},
      {"C:\\path", R"(C:\\path)"},
      {"line\nbreak\ttab", "line\nbreak\\ttab"},
      {"cr\rnul" + std::string(1, '\0'), R"(cr\rnul\x00)"},
      // Bidirectional controls (U+202E, U+2066) as escapes: raw, they would
      // reorder how the code around them displays.
      {"a\u202Eb\u2066c", R"(a\u202eb\u2066c)"},
      // Neighbours of those ranges stay as they are.
      {"\u2027\u202F\u2065\u206A", "\u2027\u202F\u2065\u206A"},
  };
  for (const auto& c : cases) EXPECT_EQ(docstring_text(c.input), c.expected) << c.input;
}

TEST(PythonSyntax, CommentTextStaysOnOneLine) {
  EXPECT_EQ(comment_text("a\nb\r\nc\td" + std::string(1, '\0') + "e\x01" "f"), R"(a b  c\td\x00e\x01f)");
  EXPECT_EQ(comment_text("x\u202Ay\u2069z"), R"(x\u202ay\u2069z)");
}

TEST(PythonSyntax, LiteralsEscapeBidirectionalControls) {
  EXPECT_EQ(string_literal("a\u202Db"), R"("a\u202db")");
  EXPECT_EQ(string_literal_body("{\u2067}", true), R"({{\u2067}})");
  // A raw string cannot escape it: the pattern is written as a plain literal.
  EXPECT_EQ(regex_literal("\\d\u202E"), R"("\\d\u202e")");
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

// Every character that makes source read or act differently from what it
// holds, and none other of the Basic Multilingual Plane, is written as its
// escape by every writer of text from a document (the characters each
// writer's own syntax escapes are tested above); a docstring keeps the line
// feed and a comment line writes a line break as a blank.
TEST(PythonSyntax, EveryWriterEscapesExactlyWhatSourceMustNotHoldRaw) {
  for (const auto& [code, raw, u_escape, escaped] : testing::bmp_source_chars()) {
    const std::string shown = !escaped ? raw : code < 0x80 ? control_escape(code) : u_escape;
    const bool quote_or_backslash = code == '"' || code == '\\';
    if (!quote_or_backslash) {
      ASSERT_EQ(string_literal("a" + raw), "\"a" + shown + "\"") << std::hex << code;
      ASSERT_EQ(docstring_text("a" + raw), "a" + (code == '\n' ? raw : shown)) << std::hex << code;
      // A raw string cannot hold an escape: such a pattern is a plain
      // literal, its backslashes doubled.
      ASSERT_EQ(regex_literal("\\d" + raw), escaped ? "\"\\\\d" + shown + "\"" : "r\"\\d" + raw + "\"")
          << std::hex << code;
    }
    if (!quote_or_backslash && code != '{' && code != '}') {
      ASSERT_EQ(string_literal_body(raw + "{", true), shown + "{{") << std::hex << code;
    }
    ASSERT_EQ(comment_text(raw), code == '\n' || code == '\r' ? " " : shown) << std::hex << code;
  }
}

TEST(PythonSyntax, IdentifierNormalForm) {
  EXPECT_EQ(identifier_normal_form("pet_id"), "pet_id");
  EXPECT_EQ(identifier_normal_form("\xEF\xBD\x86\xEF\xBD\x89\xEF\xBD\x8C\xEF\xBD\x85"), "file");  // fullwidth
  EXPECT_EQ(identifier_normal_form("\xEF\xAC\x81le"), "file");                                // ligature fi
  EXPECT_EQ(identifier_normal_form("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(identifier_normal_form("cafe\xCC\x81"), "caf\xC3\xA9");  // composed
}

TEST(PythonSyntax, PlainIdentifiers) {
  EXPECT_TRUE(is_plain_identifier("pet_id"));
  EXPECT_TRUE(is_plain_identifier("_x"));
  EXPECT_FALSE(is_plain_identifier("2fa"));
  EXPECT_FALSE(is_plain_identifier("from"));
  EXPECT_FALSE(is_plain_identifier("caf\xC3\xA9"));
  EXPECT_FALSE(is_plain_identifier("a-b"));
  EXPECT_FALSE(is_plain_identifier(""));
}

// ASCII characters are decided without asking ICU; the answers must be
// its XID_Start / XID_Continue (with "_" allowed first).
TEST(PythonSyntax, AsciiIdentifierCharactersFollowTheUnicodeProperties) {
  for (int c = 1; c < 0x80; ++c) {
    const std::string ch(1, static_cast<char>(c));
    EXPECT_EQ(is_identifier(ch), c == '_' || u_hasBinaryProperty(c, UCHAR_XID_START)) << c;
    EXPECT_EQ(is_identifier("a" + ch), static_cast<bool>(u_hasBinaryProperty(c, UCHAR_XID_CONTINUE))) << c;
  }
  EXPECT_TRUE(is_identifier("caf\u00e9_2"));
  EXPECT_FALSE(is_identifier("2fa"));
}

}  // namespace
}  // namespace quillmere::python
