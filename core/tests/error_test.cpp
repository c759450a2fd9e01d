/*
 * Tests the text and process exit code of each CoreError constructor, and the quoting done by
 * debug_string and debug_string_list. Every test walks a table of cases or a few direct checks,
 * and compares the whole output string with EXPECT_EQ. Quoted fields (remote ref, OpenAPI version,
 * command) expect the same escapes as the debug_string table, while paths, locations, standard
 * error and messages are expected verbatim.
 */
#include "quillmere/core/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

TEST(CoreErrorDisplay, MessageOfEveryVariant) {
  struct Case {
    CoreError error;
    std::string message;
    int exit_code;
  };
  // The exit codes expected are 3 for io and yaml, 2 for invalid_config and 1 for the rest. Exit
  // codes with the top bit set are expected in hex and others in decimal: 3221225477 shows as
  // 0xc0000005 and 0x80000000 stays hex, but 0x7fffffff shows as 2147483647.
  const std::vector<Case> cases = {
      {CoreError::io("out/dir/file.py", "Permission denied (os error 13)"),
       "I/O error at out/dir/file.py: Permission denied (os error 13)", 3},
      {CoreError::yaml("spec.yaml", "mapping values are not allowed at line 3 column 7"),
       "YAML parse error at spec.yaml: mapping values are not allowed at line 3 column 7", 3},
      {CoreError::remote_ref("https://example.com/a.yaml#/x"),
       "remote $ref to \"https://example.com/a.yaml#/x\" is not supported; vendor it to a local file",
       1},
      {CoreError::remote_ref("a\"b\\c"),
       "remote $ref to \"a\\\"b\\\\c\" is not supported; vendor it to a local file", 1},
      {CoreError::remote_ref(""), "remote $ref to \"\" is not supported; vendor it to a local file", 1},
      {CoreError::unsupported_version("2.0"),
       "unsupported OpenAPI version \"2.0\"; quillmere supports 3.0.x and 3.1.x", 1},
      {CoreError::unsupported_version("missing or non-string `openapi` field"),
       "unsupported OpenAPI version \"missing or non-string `openapi` field\"; quillmere supports "
       "3.0.x and 3.1.x",
       1},
      {CoreError::input_command_failed("gen --spec x", 1, "boom\n"),
       "input command \"gen --spec x\" failed with exit code: 1: boom\n", 1},
      {CoreError::input_command_failed("gen", 3221225477u, "crashed"),
       "input command \"gen\" failed with exit code: 0xc0000005: crashed", 1},
      {CoreError::input_command_failed("gen", 0x80000000u, ""),
       "input command \"gen\" failed with exit code: 0x80000000: ", 1},
      {CoreError::input_command_failed("gen", 0x7fffffffu, ""),
       "input command \"gen\" failed with exit code: 2147483647: ", 1},
      {CoreError::input_command_failed("hook {output}", 2, ""),
       "input command \"hook {output}\" failed with exit code: 2: ", 1},
      {CoreError::input_command_failed("a\tb é", 1, "x"),
       "input command \"a\\tb é\" failed with exit code: 1: x", 1},
      {CoreError::input_command_signaled("gen", 9, "killed"),
       "input command \"gen\" failed with signal: 9: killed", 1},
      {CoreError::invalid_spec("#/paths//items/Get", "operation has no responses"),
       "invalid spec at #/paths//items/Get: operation has no responses", 1},
      {CoreError::invalid_config("post_emit_hook is empty"),
       "invalid configuration: post_emit_hook is empty", 2},
      {CoreError::message("input command is empty"), "input command is empty", 1},
      {CoreError::message(""), "", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.message);
    // Streaming the message tags a failing exit-code check with the case it came from, since the
    // table has no names.
    EXPECT_EQ(c.error.exit_code(), c.exit_code) << c.message;
  }
}

TEST(CoreErrorDisplay, FieldsOtherThanQuotedOnesAreWrittenAsHeld) {
  // Paths, locations, standard error and messages carry quotes and control
  // characters through unchanged.
  EXPECT_EQ(CoreError::io("a \"b\"\t", "e").display(), "I/O error at a \"b\"\t: e");
  EXPECT_EQ(CoreError::invalid_spec("#/x\\y", "\"q\"\n").display(), "invalid spec at #/x\\y: \"q\"\n");
  // Standard error is appended after ": " with its quotes and backslash as held, unlike the
  // command, which is quoted and escaped.
  EXPECT_EQ(CoreError::input_command_failed("c", 1, "\"err\"\\").display(),
            "input command \"c\" failed with exit code: 1: \"err\"\\");
}

TEST(DebugString, EscapesTable) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"it's", "\"it's\""},
      {"a\tb\rc\nd", "\"a\\tb\\rc\\nd\""},
      {std::string("nul\0end", 7), "\"nul\\0end\""},
      {"\x01\x1b\x1f", "\"\\u{1}\\u{1b}\\u{1f}\""},
      {"del\x7f", "\"del\\u{7f}\""},
      {"caf\u00e9", "\"caf\u00e9\""},                  // printable non-ASCII stays
      {"e\u0301", "\"e\\u{301}\""},                    // combining acute accent
      {"a\u00a0b", "\"a\\u{a0}b\""},                   // no-break space is a separator
      {"a b", "\"a b\""},                              // the space itself stays
      {"\u3000", "\"\\u{3000}\""},                     // ideographic space
      {"\u2028\u2029", "\"\\u{2028}\\u{2029}\""},      // line and paragraph separators
      {"\u0085", "\"\\u{85}\""},                       // C1 control
      {"zw\u200bsp", "\"zw\\u{200b}sp\""},             // format character
      {"\ufeff", "\"\\u{feff}\""},                     // byte-order mark, a format character
      {"\ue000", "\"\\u{e000}\""},                     // private use
      {"\u0378", "\"\\u{378}\""},                      // unassigned
      {"\U0001F600", "\"\U0001F600\""},                // emoji, printable
      {"\u4e2d\u6587", "\"\u4e2d\u6587\""},
      {"\u200d", "\"\\u{200d}\""},                     // zero-width joiner
  };
  // Streaming the raw input identifies which row failed.
  for (const Case& c : cases) EXPECT_EQ(debug_string(c.input), c.expected) << c.input;
}

// The list form joins each element's quoted form with ", " inside brackets, and an empty vector
// gives [].
TEST(DebugString, ListForm) {
  EXPECT_EQ(debug_string_list(std::vector<std::string>{"T", "U"}), "[\"T\", \"U\"]");
  EXPECT_EQ(debug_string_list(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug_string_list(std::vector<std::string>{"a\"b"}), "[\"a\\\"b\"]");
}

}  // namespace
}  // namespace quillmere
