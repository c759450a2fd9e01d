// Reading the configuration from the "quillmere" key of package.json.
#include <gtest/gtest.h>

#include <string>

#include "config/load.h"

namespace quillmere {
namespace {

// "ok", "none" or the message after "invalid configuration: invalid package.json: ".
std::string outcome(std::string_view text) {
  // The parser returns an error-or-value whose value is an optional: empty when the file has no
  // "quillmere" key or its value is null, both of which give "none".
  auto config = parse_package_json_config(text);
  if (config.has_value()) return config->has_value() ? "ok" : "none";
  // Every parse failure in these tests is a configuration error with exit code 2.
  EXPECT_EQ(config.error().exit_code(), 2);
  std::string m = config.error().display();
  const std::string prefix = "invalid configuration: invalid package.json: ";
  EXPECT_TRUE(m.starts_with(prefix)) << m;
  return m.substr(prefix.size());
}

// On failure it records the test failure and returns a default Config, so the calling test can go
// on checking other fields.
Config read_ok(std::string_view text) {
  auto config = parse_package_json_config(text);
  EXPECT_TRUE(config.has_value() && config->has_value())
      << (config.has_value() ? "no configuration" : config.error().display());
  return config.has_value() && config->has_value() ? **config : Config{};
}

// The prefix `{"name": "x", "quillmere": ` is 27 characters, so the value starts at column 28. For
// example, in the last check of MalformedInputsGiveTheOneMessage, the `}` where a path value
// should be falls at column 63.
std::string with_quillmere(std::string_view value) {
  return "{\"name\": \"x\", \"quillmere\": " + std::string(value) + "}";
}

// A null section reads as absent. Fields left out take defaults: typescript's method_naming is
// CamelCase and emit_tsconfig is true.
TEST(ConfigJson, SectionsAndDefaults) {
  Config c = read_ok(with_quillmere(
      R"({"input": "a.yaml", "python": null,
          "typescript": {"output": "ts", "package_name": "p", "emit_zod": true, "post_emit_hook": null}})"));
  EXPECT_EQ(c.input, Input{std::string("a.yaml")});
  EXPECT_FALSE(c.python.has_value());
  ASSERT_TRUE(c.typescript.has_value());
  EXPECT_EQ(c.typescript->method_naming, MethodNaming::CamelCase);
  EXPECT_TRUE(c.typescript->emit_zod);
  EXPECT_TRUE(c.typescript->emit_tsconfig);
  EXPECT_FALSE(c.typescript->post_emit_hook.has_value());

  Config rules = read_ok(with_quillmere(
      R"({"input": "a", "operation_names": {"rules": [{"type": "regex", "match": null, "replace": "r",
          "languages": ["typescript"], "note": [1, {"x": null}]}, ["strip_fastapi_suffix"]]}})"));
  // Unknown keys such as "note" are ignored inside a rule. A rule may also be a positional array;
  // here only its type is given.
  ASSERT_EQ(rules.operation_names.rules.size(), 2u);
  // A null "match" reads as an empty optional.
  EXPECT_EQ(rules.operation_names.rules[0], (RuleConfig{"regex", std::nullopt, "r", {"typescript"}}));
  EXPECT_EQ(rules.operation_names.rules[1], (RuleConfig{"strip_fastapi_suffix", {}, {}, {}}));

  // The array form of the whole configuration.
  Config arr = read_ok(with_quillmere(R"(["a", {}, null, null])"));
  // In the array form of the whole configuration the elements are, in order: input,
  // operation_names, python and typescript.
  EXPECT_FALSE(arr.python || arr.typescript);
  // An empty array is accepted for operation_names. The python array ["o", "p", "preserve"] fills
  // output, package_name and method_naming by position.
  Config arr2 = read_ok(with_quillmere(R"(["a", [], ["o", "p", "preserve"], null])"));
  ASSERT_TRUE(arr2.python.has_value());
  EXPECT_EQ(arr2.python->method_naming, MethodNaming::Preserve);

  // The root itself may be an array holding the configuration first.
  EXPECT_EQ(outcome(R"([{"input": "a"}])"), "ok");
}

// These cases are about the root record itself. A missing or null key gives "none"; the rest are
// errors with their positions. For example, in "[null, 1]" the extra element starts at column 8,
// and in the duplicate-key row column 44 is where the second value's `{` begins.
TEST(ConfigJson, HostRecord) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"name": "x"})", "none"},
      {R"({"quillmere": null})", "none"},
      {R"({"quillmere": {}})", "missing field `input` at line 1 column 16"},
      {R"({"quillmere": {"input": "a"}, "quillmere": {"input": "b"}})",
       "duplicate field `quillmere` at line 1 column 44"},
      {"[]", "invalid length 0, expected struct PackageJson with 1 element at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct PackageJson at line 1 column 1"},
      {"null", "invalid type: null, expected struct PackageJson at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"quillmere": null} x)", "trailing characters at line 1 column 21"},
      {R"({"a": [1, 2}, "quillmere": null})", "expected `,` or `]` at line 1 column 12"},
      {"[null, 1]", "trailing characters at line 1 column 8"},
  };
  // Each row is a whole file, not a value wrapped by with_quillmere.
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Each value sits under the "quillmere" key. The cases cover duplicate keys at every nesting
// level, case-sensitive field names, arrays longer or shorter than their struct, and wrong types,
// including inside post_emit_hook and rules.
TEST(ConfigJson, ReadingErrors) {
  struct Case {
    std::string value;  // the "quillmere" value
    std::string message;  // without the position
  };
  const Case cases[] = {
      {R"({"input": "a", "input": "b"})", "duplicate field `input`"},
      {R"({"input": "a", "python": {"output": "o", "output": "p"}})", "duplicate field `output`"},
      {R"({"input": "a", "python": null, "python": null})", "duplicate field `python`"},
      {R"({"input": "a", "operation_names": {"rules": [], "rules": []}})", "duplicate field `rules`"},
      {R"({"input": "a", "operation_names": {"rules": [{"type": "a", "type": "b"}]}})", "duplicate field `type`"},
      {R"({"Input": "a"})", "missing field `input`"},
      {R"({"input": "a", "python": {}})", "missing field `output`"},
      {R"({"input": "a", "python": {"output": "o"}})", "missing field `package_name`"},
      {R"({"input": "a", "python": ["o"]})", "invalid length 1, expected struct PythonConfig with 6 elements"},
      {R"({"input": "a", "python": ["o", "p", "snake_case", true, true, null, 1]})", "trailing characters"},
      {R"({"input": "a", "typescript": ["o", "p", "camel_case", true, true, true, false, null, 1]})",
       "trailing characters"},
      {R"({"input": "a", "python": 5})", "invalid type: integer `5`, expected struct PythonConfig"},
      {R"({"input": "a", "python": -5})", "invalid type: integer `-5`, expected struct PythonConfig"},
      {R"({"input": "a", "python": 2.5e0})", "invalid type: floating point `2.5`, expected struct PythonConfig"},
      {R"({"input": "a", "python": "s\"q"})", "invalid type: string \"s\\\"q\", expected struct PythonConfig"},
      {R"({"input": "a", "python": {"output": null, "package_name": "p"}})", "invalid type: null, expected a string"},
      {R"({"input": "a", "python": {"output": "o", "package_name": "p", "emit_pyproject": null}})",
       "invalid type: null, expected a boolean"},
      {R"({"input": "a", "python": {"output": "o", "package_name": "p", "post_emit_hook": "x"}})",
       "invalid type: string \"x\", expected a sequence"},
      {R"({"input": "a", "python": {"output": "o", "package_name": "p", "post_emit_hook": [true]}})",
       "invalid type: boolean `true`, expected a string"},
      {R"({"input": "a", "operation_names": null})", "invalid type: null, expected struct OperationNamesConfig"},
      {R"({"input": "a", "operation_names": {"rules": {}}})", "invalid type: map, expected a sequence"},
      {R"({"input": "a", "operation_names": [[], 1]})", "trailing characters"},
      {R"({"input": "a", "operation_names": {"rules": [[]]}})",
       "invalid length 0, expected struct RuleConfig with 4 elements"},
      {R"({"input": "a", "operation_names": {"rules": [{"type": "regex", "languages": null}]}})",
       "invalid type: null, expected a sequence"},
      {R"({"input": "a", "operation_names": {"rules": [["regex", "m", "r", [], 5]]}})", "trailing characters"},
      {R"(["a"])", "invalid length 2, expected struct Config with 4 elements"},
      {R"([])", "invalid length 0, expected struct Config with 4 elements"},
      {R"(["a", {}, null])", "invalid length 3, expected struct Config with 4 elements"},
      {R"(["a", {}, null, null, null])", "trailing characters"},
      {"true", "invalid type: boolean `true`, expected struct Config"},
      // The first failure in file order wins, before a missing field.
      {R"({"python": {"output": 1}, "typescript": 5})", "invalid type: integer `1`, expected a string"},
      {R"({"python": {"output": "o", "package_name": "p"}, "x": [1,, 2]})", "expected value"},
  };
  for (const Case& c : cases) {
    std::string got = outcome(with_quillmere(c.value));
    // rfind cuts at the last " at line ", where the position starts. If it is absent, substr(0,
    // npos) keeps the whole message and the check below reports the missing position.
    std::size_t at = got.rfind(" at line ");
    EXPECT_EQ(got.substr(0, at), c.message) << c.value;
    EXPECT_NE(at, std::string::npos) << got;
  }
}

TEST(ConfigJson, ErrorPositions) {
  EXPECT_EQ(outcome("{\n  \"quillmere\": {\n    \"input\": \"a\",\n    \"python\": {\"output\": 7}\n  }\n}"),
            "invalid type: integer `7`, expected a string at line 4 column 26");
  EXPECT_EQ(outcome("{\"quillmere\": {\"python\": null}}"), "missing field `input` at line 1 column 30");
}

// A method naming is accepted as a bare string or as a one-key object with a null value. Escapes
// are decoded before matching, and names are case-sensitive. An unknown name is reported even
// inside an object; any other shape gives "expected value".
TEST(ConfigJson, MethodNamingForms) {
  struct Case {
    std::string value;
    std::string expected;  // "ok:<n>" or the message without position
  };
  const Case cases[] = {
      {R"("preserve")", "ok:2"},
      {R"({"preserve": null})", "ok:2"},
      {R"({ "camel_case" : null } )", "ok:1"},
      {R"("Preserve")", "unknown variant `Preserve`, expected one of `snake_case`, `camel_case`, `preserve`"},
      {R"("pre\u0073erve")", "ok:2"},
      {R"({"kebab": null})", "unknown variant `kebab`, expected one of `snake_case`, `camel_case`, `preserve`"},
      {R"({"kebab": 1})", "unknown variant `kebab`, expected one of `snake_case`, `camel_case`, `preserve`"},
      {R"({"preserve": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"preserve": {}})", "invalid type: map, expected unit"},
      {R"({"preserve": null, "snake_case": null})", "expected value"},
      {R"({})", "expected value"},
      {R"(null)", "expected value"},
      {R"(1)", "expected value"},
      {R"(["preserve"])", "expected value"},
  };
  for (const Case& c : cases) {
    std::string text = with_quillmere(R"({"input": "a", "python": {"output": "o", "package_name": "p", "method_naming": )" +
                                      c.value + "}}");
    auto config = parse_package_json_config(text);
    if (c.expected.starts_with("ok:")) {
      ASSERT_TRUE(config.has_value() && config->has_value()) << c.value << ": " << (config.has_value() ? "" : config.error().display());
      // Compares the enum's integer value with the digit after "ok:". The cases show camel_case as
      // 1 and preserve as 2.
      EXPECT_EQ(static_cast<int>((*config)->python->method_naming), c.expected[3] - '0') << c.value;
      continue;
    }
    // Failures are parsed again through outcome, which checks the exit code and strips the shared
    // prefix.
    std::string got = outcome(text);
    EXPECT_EQ(got.substr(0, got.rfind(" at line ")), c.expected) << c.value;
  }
}

// Input takes three forms: a plain string, a table tagged by "type", or a positional array. The
// tag may be a name or an index, with 0 for a file and 1 for a command. Unknown keys are ignored,
// and a repeated env key keeps its later value: ZETA ends as "3".
TEST(ConfigJson, InputForms) {
  struct Case {
    std::string value;
    Input expected;
  };
  const Case cases[] = {
      {R"("openapi.yaml")", Input{std::string("openapi.yaml")}},
      {R"({"type": "file", "path": "api/openapi.yaml", "note": [1]})", Input{InputTable{InputFile{"api/openapi.yaml"}}}},
      {R"({"path": "p", "type": 0})", Input{InputTable{InputFile{"p"}}}},
      {R"(["file", "p"])", Input{InputTable{InputFile{"p"}}}},
      {R"([0, "p"])", Input{InputTable{InputFile{"p"}}}},
      {R"({"type": 1, "command": ["gen", "x"], "cwd": null})", Input{InputTable{InputCommand{{"gen", "x"}, std::nullopt, {}}}}},
      {R"({"type": "command", "command": ["gen"], "cwd": "tools", "env": {"ZETA": "1", "ALPHA": "2", "ZETA": "3"}})",
       Input{InputTable{InputCommand{{"gen"}, std::string("tools"), {{"ALPHA", "2"}, {"ZETA", "3"}}}}}},
      {R"(["command", ["make", "spec"], null, {"A": "b"}])", Input{InputTable{InputCommand{{"make", "spec"}, std::nullopt, {{"A", "b"}}}}}},
  };
  for (const Case& c : cases) {
    Config config = read_ok(with_quillmere(R"({"input": )" + c.value + "}"));
    EXPECT_EQ(config.input, c.expected) << c.value;
  }
}

// Wrong tag values (2, -0, 0.0), duplicate keys, null or mistyped fields and wrong array lengths
// all end in one untagged-enum message that does not say which form was meant.
TEST(ConfigJson, MalformedInputsGiveTheOneMessage) {
  const std::string values[] = {
      "null", "42", "true", "1.5", "-1",
      R"({"type": 2, "path": "p"})",
      R"({"type": -0, "path": "p"})",
      R"({"type": 0.0, "path": "p"})",
      R"({"type": "file", "path": "p", "path": "q"})",
      R"({"type": "file", "type": "file", "path": "p"})",
      R"({"type": "file", "path": null})",
      R"({"type": "command", "command": ["a"], "env": null})",
      R"({"type": "command", "command": ["a"], "env": {"A": 1}})",
      R"({"type": "command", "command": "a b"})",
      R"({"type": "command", "command": ["a"], "cwd": 1})",
      R"(["file"])",
      R"(["file", "a", "b"])",
      R"([])",
  };
  for (const std::string& v : values) {
    std::string got = outcome(with_quillmere(R"({"input": )" + v + "}"));
    // Only the text before the position is compared, since each value has a different length.
    EXPECT_EQ(got.substr(0, got.rfind(" at line ")), "data did not match any variant of untagged enum Input") << v;
  }
  // A syntax error inside the value keeps the JSON reader's message.
  EXPECT_EQ(outcome(with_quillmere(R"({"input": {"type": "file", "path": })")),
            "expected value at line 1 column 63");
}

}  // namespace
}  // namespace quillmere
