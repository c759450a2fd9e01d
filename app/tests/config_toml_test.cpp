// Reading the configuration from quillmere.toml and pyproject.toml.
#include <gtest/gtest.h>

#include <string>

#include "config/load.h"

namespace quillmere {
namespace {

// The reader's own message: the last line of the TOML error text.
std::string reading_error(std::string_view text) {
  auto config = parse_config_toml(text);
  if (config.has_value()) return "ok";
  std::string message = config.error().display();
  // When the message has no newline, rfind gives npos, and npos + 1 wraps to 0, so the whole text
  // comes back.
  return message.substr(message.rfind('\n') + 1);
}

// A failed read is recorded, but the test continues on a default Config so later checks can report
// too.
Config read_ok(std::string_view text) {
  auto config = parse_config_toml(text);
  EXPECT_TRUE(config.has_value()) << (config.has_value() ? "" : config.error().display());
  return config.has_value() ? *config : Config{};
}

TEST(ConfigToml, MinimalConfigurationTakesDefaults) {
  // A key the reader does not use, such as version here, does not stop the read. Absent sections
  // stay empty optionals, and the rule list stays empty.
  Config c = read_ok("input = \"openapi.yaml\"\nversion = 2\n");
  EXPECT_EQ(c.input, Input{std::string("openapi.yaml")});
  EXPECT_TRUE(c.operation_names.rules.empty());
  EXPECT_FALSE(c.python.has_value());
  EXPECT_FALSE(c.typescript.has_value());

  // Section defaults: Python names methods in snake_case and TypeScript in camelCase. Each emit
  // flag is on except emit_zod, and no post-emit hook is set.
  Config s = read_ok(
      "input = \"a.yaml\"\n[python]\noutput = \"py\"\npackage_name = \"pkg\"\n"
      "[typescript]\noutput = \"ts\"\npackage_name = \"tspkg\"\n");
  ASSERT_TRUE(s.python && s.typescript);
  EXPECT_EQ(s.python->output, "py");
  EXPECT_EQ(s.python->package_name, "pkg");
  EXPECT_EQ(s.python->method_naming, MethodNaming::SnakeCase);
  EXPECT_TRUE(s.python->emit_pyproject);
  EXPECT_TRUE(s.python->emit_self_tests);
  EXPECT_FALSE(s.python->post_emit_hook.has_value());
  EXPECT_EQ(s.typescript->method_naming, MethodNaming::CamelCase);
  EXPECT_TRUE(s.typescript->emit_package_json);
  EXPECT_TRUE(s.typescript->emit_tsconfig);
  EXPECT_TRUE(s.typescript->emit_self_tests);
  EXPECT_FALSE(s.typescript->emit_zod);
}

// Every section field is read from its key. An empty post_emit_hook array stays a present, empty
// list, distinct from the absent hook seen with the defaults.
TEST(ConfigToml, EverySectionFieldIsRead) {
  Config c = read_ok(
      "input = \"a\"\n"
      "[python]\noutput = \"o\"\npackage_name = \"p\"\nmethod_naming = \"preserve\"\n"
      "emit_pyproject = false\nemit_self_tests = false\npost_emit_hook = [\"ruff\", \"{output}\"]\n"
      "[typescript]\noutput = \"t\"\npackage_name = \"q\"\nmethod_naming = \"snake_case\"\n"
      "emit_package_json = false\nemit_tsconfig = false\nemit_self_tests = false\nemit_zod = true\n"
      "post_emit_hook = []\n");
  ASSERT_TRUE(c.python && c.typescript);
  EXPECT_EQ(c.python->method_naming, MethodNaming::Preserve);
  EXPECT_FALSE(c.python->emit_pyproject);
  EXPECT_FALSE(c.python->emit_self_tests);
  EXPECT_EQ(c.python->post_emit_hook, (std::vector<std::string>{"ruff", "{output}"}));
  EXPECT_EQ(c.typescript->method_naming, MethodNaming::SnakeCase);
  EXPECT_FALSE(c.typescript->emit_package_json);
  EXPECT_FALSE(c.typescript->emit_tsconfig);
  EXPECT_FALSE(c.typescript->emit_self_tests);
  EXPECT_TRUE(c.typescript->emit_zod);
  EXPECT_EQ(c.typescript->post_emit_hook, std::vector<std::string>{});
}

TEST(ConfigToml, ArrayForms) {
  // A section may be an array read by position in field order: output, package_name,
  // method_naming, emit_pyproject, emit_self_tests, post_emit_hook. Two elements suffice and the
  // rest take defaults, while a single element is refused in the reading-error cases.
  Config c = read_ok("input = \"a\"\npython = [\"generated\", \"client\"]\n");
  ASSERT_TRUE(c.python.has_value());
  EXPECT_EQ(c.python->output, "generated");
  EXPECT_EQ(c.python->package_name, "client");
  EXPECT_EQ(c.python->method_naming, MethodNaming::SnakeCase);

  // An element past the last field is ignored in TOML.
  Config extra = read_ok(
      "input = \"a\"\npython = [\"g\", \"c\", \"preserve\", false, true, [\"x\"], \"extra\"]\n");
  ASSERT_TRUE(extra.python.has_value());
  EXPECT_EQ(extra.python->method_naming, MethodNaming::Preserve);
  EXPECT_FALSE(extra.python->emit_pyproject);
  EXPECT_EQ(extra.python->post_emit_hook, std::vector<std::string>{"x"});

  // A rule given as an array is read as type, match and replace, with languages left empty.
  Config rules = read_ok("input = \"a\"\n[operation_names]\nrules = [[\"regex\", \"^x\", \"y\"]]\n");
  ASSERT_EQ(rules.operation_names.rules.size(), 1u);
  EXPECT_EQ(rules.operation_names.rules[0].type, "regex");
  EXPECT_EQ(rules.operation_names.rules[0].match, "^x");
  EXPECT_EQ(rules.operation_names.rules[0].replace, "y");
  EXPECT_TRUE(rules.operation_names.rules[0].languages.empty());
}

TEST(ConfigToml, RuleEntries) {
  // Within a rule table the key order is free and an unknown key such as note is ignored. An
  // absent match or replace stays empty.
  Config c = read_ok(
      "input = \"a\"\n"
      "[[operation_names.rules]]\ntype = \"strip_fastapi_suffix\"\n"
      "[[operation_names.rules]]\nlanguages = [\"python\"]\ntype = \"regex\"\nmatch = \"a\"\nreplace = \"b\"\nnote = 1\n");
  ASSERT_EQ(c.operation_names.rules.size(), 2u);
  EXPECT_EQ(c.operation_names.rules[0], (RuleConfig{"strip_fastapi_suffix", {}, {}, {}}));
  EXPECT_EQ(c.operation_names.rules[1], (RuleConfig{"regex", "a", "b", {"python"}}));

  // An inline rule without replace still loads; the gap is only refused when the rules are
  // compiled.
  Config inline_rules = read_ok(
      "input = \"a\"\n[operation_names]\nrules = [{ type = \"regex\", match = \"m\" }]\n");
  ASSERT_EQ(inline_rules.operation_names.rules.size(), 1u);
  EXPECT_EQ(inline_rules.operation_names.rules[0], (RuleConfig{"regex", "m", {}, {}}));
}

// method_naming takes a string, or a table with exactly one key naming the variant, whose value
// must be an empty table or an empty array. Variant names are case-sensitive, and each kind of
// wrong value has its own message.
TEST(ConfigToml, MethodNamingForms) {
  struct Case {
    std::string value;
    std::string expected;  // "ok:<n>" or the reader's message
  };
  const Case cases[] = {
      {"\"camel_case\"", "ok:1"},
      {"{ preserve = {} }", "ok:2"},
      {"{ preserve = [] }", "ok:2"},
      {"\"Preserve\"", "unknown variant `Preserve`, expected one of `snake_case`, `camel_case`, `preserve`"},
      {"{ preserve = 1 }", "expected table, found integer"},
      {"{ preserve = \"x\" }", "expected table, found string"},
      {"{ preserve = 1.5 }", "expected table, found float"},
      {"{ preserve = true }", "expected table, found boolean"},
      {"{ preserve = 1979-05-27 }", "expected table, found datetime"},
      {"{ preserve = { a = 1 } }", "expected empty table"},
      {"{ preserve = [1] }", "expected empty array"},
      {"{ kebab = 1 }", "unknown variant `kebab`, expected one of `snake_case`, `camel_case`, `preserve`"},
      {"{}", "wanted exactly 1 element, found 0 elements"},
      {"{ preserve = {}, snake_case = {} }", "wanted exactly 1 element, more than 1 element"},
      {"[\"preserve\"]", "wanted string or table"},
      {"5", "wanted string or table"},
      {"1979-05-27T07:32:00Z", "wanted string or table"},
  };
  for (const Case& c : cases) {
    std::string text = "input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\nmethod_naming = " +
                       c.value + "\n";
    auto config = parse_config_toml(text);
    if (c.expected.starts_with("ok:")) {
      ASSERT_TRUE(config.has_value()) << c.value << ": " << config.error().display();
      // For "ok:1", expected[3] is '1' and '1' - '0' is 1, which is compared with the casing's
      // integer value. The table takes CamelCase as 1 and Preserve as 2.
      EXPECT_EQ(static_cast<int>(config->python->method_naming), c.expected[3] - '0') << c.value;
    } else {
      // Only the last line of the error is compared, leaving out the position and the source
      // excerpt.
      EXPECT_EQ(reading_error(text), c.expected) << c.value;
    }
  }

  // The casing as a table of its own below the section.
  Config own = read_ok(
      "input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\n[python.method_naming]\npreserve = {}\n");
  EXPECT_EQ(own.python->method_naming, MethodNaming::Preserve);
}

// Each message is the reader's last line. A misspelled key such as Input counts as missing, and
// the array forms state the element count: six for Python, eight for TypeScript. A datetime reads
// like a table, so it reports a missing field or, where a string is wanted, a map. A float shows
// its decimal point, as in 2.0.
TEST(ConfigToml, ReadingErrors) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"", "missing field `input`"},
      {"Input = \"a\"", "missing field `input`"},
      {"input = \"a\"\n[python]\n", "missing field `output`"},
      {"input = \"a\"\n[python]\noutput = \"o\"\n", "missing field `package_name`"},
      {"input = \"a\"\n[typescript]\npackage_name = \"p\"\n", "missing field `output`"},
      {"input = \"a\"\npython = [\"g\"]", "invalid length 1, expected struct PythonConfig with 6 elements"},
      {"input = \"a\"\npython = []", "invalid length 0, expected struct PythonConfig with 6 elements"},
      {"input = \"a\"\ntypescript = [\"g\"]", "invalid length 1, expected struct TypeScriptConfig with 8 elements"},
      {"input = \"a\"\npython = 5", "invalid type: integer `5`, expected struct PythonConfig"},
      {"input = \"a\"\npython = \"x\\\"y\"", "invalid type: string \"x\\\"y\", expected struct PythonConfig"},
      {"input = \"a\"\ntypescript = true", "invalid type: boolean `true`, expected struct TypeScriptConfig"},
      {"input = \"a\"\npython = 1979-05-27", "missing field `output`"},
      {"input = \"a\"\n[python]\noutput = 5\npackage_name = \"p\"", "invalid type: integer `5`, expected a string"},
      {"input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\nemit_pyproject = \"yes\"",
       "invalid type: string \"yes\", expected a boolean"},
      {"input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\nemit_self_tests = 1.5",
       "invalid type: floating point `1.5`, expected a boolean"},
      {"input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\nemit_self_tests = 2.0",
       "invalid type: floating point `2.0`, expected a boolean"},
      {"input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\npost_emit_hook = \"ruff\"",
       "invalid type: string \"ruff\", expected a sequence"},
      {"input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"p\"\npost_emit_hook = [\"ruff\", 1]",
       "invalid type: integer `1`, expected a string"},
      {"input = \"a\"\n[python]\noutput = { a = 1 }\npackage_name = \"p\"", "invalid type: map, expected a string"},
      {"input = \"a\"\n[python]\noutput = [1]\npackage_name = \"p\"", "invalid type: sequence, expected a string"},
      {"input = \"a\"\n[python]\noutput = 1979-05-27\npackage_name = \"p\"", "invalid type: map, expected a string"},
      {"input = \"a\"\noperation_names = 5", "invalid type: integer `5`, expected struct OperationNamesConfig"},
      {"input = \"a\"\noperation_names = { rules = 5 }", "invalid type: integer `5`, expected a sequence"},
      {"input = \"a\"\noperation_names = { rules = [[]] }",
       "invalid length 0, expected struct RuleConfig with 4 elements"},
      {"input = \"a\"\noperation_names = { rules = [5] }", "invalid type: integer `5`, expected struct RuleConfig"},
      {"input = \"a\"\n[[operation_names.rules]]\nmatch = \"x\"", "missing field `type`"},
      {"input = \"a\"\n[[operation_names.rules]]\ntype = 1", "invalid type: integer `1`, expected a string"},
      {"input = \"a\"\n[[operation_names.rules]]\ntype = \"regex\"\nlanguages = \"python\"",
       "invalid type: string \"python\", expected a sequence"},
      // The first failure in file order wins; a missing field comes last.
      {"[python]\noutput = 1\n", "invalid type: integer `1`, expected a string"},
      {"input = 5\n[python]\noutput = 1\n", "data did not match any variant of untagged enum Input"},
      {"[typescript]\npackage_name = 1\n[python]\noutput = 1\npackage_name = \"p\"\n",
       "invalid type: integer `1`, expected a string"},
  };
  // The case text is streamed on failure so that a broken case can be found.
  for (const Case& c : cases) EXPECT_EQ(reading_error(c.text), c.message) << c.text;
}

TEST(ConfigToml, TheFirstFailureInFileOrderWins) {
  // The table is stored by key; reading follows the file.
  auto config = parse_config_toml("input = \"a\"\n[typescript]\noutput = 1\n[python]\noutput = 2\n");
  ASSERT_FALSE(config.has_value());
  EXPECT_NE(config.error().display().find("at line 3, column 10"), std::string::npos)
      << config.error().display();
}

TEST(ConfigToml, ErrorTextShowsPositionLineAndMarker) {
  // The full text has a prefix naming the file kind, the TOML position, a gutter, the source line,
  // a caret under the value, and then the reader's message. Column 10 is where 5 begins in output
  // = 5.
  auto config = parse_config_toml("input = \"a\"\n[python]\noutput = 5\npackage_name = \"p\"\n");
  ASSERT_FALSE(config.has_value());
  // Reading errors use exit code 2.
  EXPECT_EQ(config.error().exit_code(), 2);
  EXPECT_EQ(config.error().display(),
            "invalid configuration: invalid quillmere config: TOML parse error at line 3, column 10\n"
            "  |\n"
            "3 | output = 5\n"
            "  |          ^\n"
            "invalid type: integer `5`, expected a string");

  // A repeated key is a syntax error reported at its second occurrence; only the prefix up to the
  // column is checked.
  auto syntax = parse_config_toml("input = \"a\"\ninput = \"b\"\n");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_TRUE(syntax.error().display().starts_with(
      "invalid configuration: invalid quillmere config: TOML parse error at line 2, column"))
      << syntax.error().display();

  // The marker spans the whole value: "abc" with its quotes is five characters, so five carets
  // start at column 10.
  auto wide = parse_config_toml("input = \"a\"\npython = \"abc\"\n");
  ASSERT_FALSE(wide.has_value());
  EXPECT_EQ(wide.error().display(),
            "invalid configuration: invalid quillmere config: TOML parse error at line 2, column 10\n"
            "  |\n"
            "2 | python = \"abc\"\n"
            "  |          ^^^^^\n"
            "invalid type: string \"abc\", expected struct PythonConfig");
}

// Input accepts a plain path string, even an empty one, or a typed file or command form. That form
// may be an inline table, a header section, or an array by position.
TEST(ConfigToml, InputForms) {
  struct Case {
    std::string value;
    Input expected;
  };
  // Fields in order: the command's argument list, an optional working directory and an environment
  // map.
  InputCommand export_py{{"python", "export.py"}, std::nullopt, {}};
  InputCommand make_spec{{"make", "spec"}, std::string("tools"), {}};
  InputCommand with_env{{"gen"}, std::nullopt, {{"ALPHA", "1"}, {"ZETA", "2"}}};
  // In the env case the file lists ZETA before ALPHA, and the read still equals with_env, which
  // lists them the other way round. The unknown key note is ignored, and an empty command list is
  // read without complaint.
  const Case cases[] = {
      {"input = \"openapi.yaml\"", Input{std::string("openapi.yaml")}},
      {"input = \"\"", Input{std::string("")}},
      {"input = { type = \"file\", path = \"api/openapi.yaml\" }", Input{InputTable{InputFile{"api/openapi.yaml"}}}},
      {"[input]\ntype = \"file\"\npath = \"api/openapi.yaml\"\nnote = \"x\"", Input{InputTable{InputFile{"api/openapi.yaml"}}}},
      {"input = [\"file\", \"api/openapi.yaml\"]", Input{InputTable{InputFile{"api/openapi.yaml"}}}},
      {"input = { type = \"command\", command = [\"python\", \"export.py\"] }", Input{InputTable{export_py}}},
      {"input = [\"command\", [\"make\", \"spec\"], \"tools\"]", Input{InputTable{make_spec}}},
      {"[input]\ntype = \"command\"\ncommand = [\"gen\"]\nenv = { ZETA = \"2\", ALPHA = \"1\" }", Input{InputTable{with_env}}},
      {"input = { type = \"command\", command = [] }", Input{InputTable{InputCommand{}}}},
  };
  for (const Case& c : cases) {
    auto config = parse_config_toml(c.value + "\n");
    ASSERT_TRUE(config.has_value()) << c.value << ": " << config.error().display();
    EXPECT_EQ(config->input, c.expected) << c.value;
  }
}

// Input is tried against each form, and when none matches one generic message comes back whatever
// went wrong. The cases cover a capitalised or unknown type, a missing type or path, a wrongly
// typed field, a bare scalar, and arrays of the wrong length, including a five-element command
// array.
TEST(ConfigToml, MalformedInputsGiveTheOneMessage) {
  const std::string values[] = {
      "{ type = \"File\", path = \"a\" }",
      "{ path = \"a\" }",
      "{ type = \"url\", path = \"a\" }",
      "{ type = \"command\", command = \"python export.py\" }",
      "{ type = \"command\", command = [\"a\"], env = { A = 1 } }",
      "{ type = \"command\", command = [\"a\", 1] }",
      "{ type = \"command\", command = [\"a\"], cwd = 1 }",
      "{ type = \"file\" }",
      "{ type = \"command\" }",
      "{ type = 0, path = \"a\" }",
      "42",
      "true",
      "1.5",
      "1979-05-27T07:32:00Z",
      "[\"file\"]",
      "[\"file\", \"a\", \"b\"]",
      "[]",
      "[\"command\"]",
      "[\"command\", [\"a\"], \"cwd\", {}, \"extra\"]",
  };
  for (const std::string& v : values) {
    EXPECT_EQ(reading_error("input = " + v + "\n"), "data did not match any variant of untagged enum Input") << v;
  }
}

// Inside pyproject.toml the configuration itself may be an array read by position with four
// elements; a fifth element does not stop the read.
TEST(ConfigToml, ConfigArrayForm) {
  struct Case {
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {"[]", "invalid length 0, expected struct Config with 4 elements"},
      {"[\"a\"]", "invalid length 2, expected struct Config with 4 elements"},
      {"[\"a\", {}]", "invalid length 2, expected struct Config with 4 elements"},
      {"[\"a\", {}, [\"o\", \"p\"]]", "invalid length 3, expected struct Config with 4 elements"},
      {"[\"a\", {}, [\"o\", \"p\"], [\"t\", \"q\"], 99]", "ok"},
      {"5", "invalid type: integer `5`, expected struct Config"},
      {"1979-05-27", "missing field `input`"},
  };
  for (const Case& c : cases) {
    // The value is placed under [tool] as quillmere, so each case reads a whole pyproject.toml.
    auto py = parse_pyproject_config("[tool]\nquillmere = " + c.value + "\n");
    if (c.message == "ok") {
      ASSERT_TRUE(py.has_value()) << py.error().display();
      ASSERT_TRUE(py->has_value());
      EXPECT_TRUE((*py)->python && (*py)->typescript);
      continue;
    }
    ASSERT_FALSE(py.has_value()) << c.value;
    std::string m = py.error().display();
    // Errors from pyproject.toml carry their own prefix; after checking it, the test compares only
    // the last line.
    EXPECT_TRUE(m.starts_with("invalid configuration: invalid pyproject.toml: TOML parse error")) << m;
    EXPECT_EQ(m.substr(m.rfind('\n') + 1), c.message) << c.value;
  }
}

// The reader yields a result holding an optional. No tool table, other tools only, or a datetime
// tool value give an empty optional, while a quillmere entry that fails to read is an error.
TEST(ConfigToml, PyprojectHostTables) {
  struct Case {
    std::string text;
    std::string expected;  // "none", "config" or the reader's message
  };
  const Case cases[] = {
      {"", "none"},
      {"[project]\nname = \"x\"\n", "none"},
      {"[tool.black]\nline-length = 100\n", "none"},
      {"[tool.quillmere]\ninput = \"a\"\n", "config"},
      {"[tool]\nquillmere = { input = \"a\" }\n", "config"},
      // In the array form of the tool table, element 0 is the configuration.
      {"tool = [{ input = \"a\" }]\n", "config"},
      {"[[tool]]\n[tool.quillmere]\ninput = \"a\"\n", "missing field `input`"},
      {"tool = 1979-05-27\n", "none"},
      {"[tool.quillmere]\n", "missing field `input`"},
      {"[tool.quillmere.python]\noutput = \"o\"\npackage_name = \"p\"\n", "missing field `input`"},
      {"tool = 5\n", "invalid type: integer `5`, expected struct ToolTable"},
      {"tool = []\n", "invalid length 0, expected struct ToolTable with 1 element"},
      {"[tool]\nquillmere = 5\n", "invalid type: integer `5`, expected struct Config"},
      {"[tool]\nquillmere = [\"openapi.yaml\"]\n", "invalid length 2, expected struct Config with 4 elements"},
  };
  for (const Case& c : cases) {
    auto py = parse_pyproject_config(c.text);
    std::string got;
    if (!py.has_value()) {
      std::string m = py.error().display();
      got = m.substr(m.rfind('\n') + 1);
    } else {
      // The inner optional tells a successful read without a configuration apart from one with it.
      got = py->has_value() ? "config" : "none";
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace quillmere

namespace quillmere {
namespace {

// Concatenates n copies of piece, reserving the full size first; an n of 0 gives an empty string.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Tables made by dotted keys and headers nest without bound in TOML; deep
// ones are refused before parsing instead of exhausting the stack.
TEST(ConfigToml, DeeplyNestedTablesAreRefused) {
  struct Case {
    std::string text;
    bool refused;
  };
  // The limit counts each dotted key part and each table level. In the fifth case, [x] plus 255
  // parts plus b reach 257 levels, and each of the 200 nested "{ a.b =" adds two more, 657 in all,
  // past 512. The first allowed case is x, 510 parts and b, exactly 512 levels. Dots inside
  // strings, literal blocks, comments and float values are not counted.
  const Case cases[] = {
      {"input = \"a\"\nx." + repeat("a.", 100000) + "b = 1\n", true},
      {"input." + repeat("a.", 100000) + "b = 1\n", true},
      {"[" + repeat("a.", 100000) + "b]\n", true},
      {"[[" + repeat("\"a\" . ", 100000) + "b]]\n", true},
      {"input = \"a\"\n[x]\n" + repeat("a.", 255) + "b = " + repeat("{ a.b = ", 200) + "1" + repeat("}", 200) + "\n",
       true},
      // 512 levels, strings and comments with dots, and a long line of
      // floats are all fine.
      {"input = \"a\"\nx." + repeat("a.", 510) + "b = 1\n", false},
      {"input = \"a\"\n[" + repeat("a.", 511) + "b]\n", false},
      {"input = \"a\"\ns = \"" + repeat(".", 5000) + "\"\nm = '''\n" + repeat("a.", 5000) + "'''\n# " +
           repeat(".", 5000) + "\nf = [" + repeat("1.5, ", 5000) + "2.5]\n",
       false},
  };
  for (const Case& c : cases) {
    auto config = parse_config_toml(c.text);
    // The pyproject reader is held to the same refusal, though only its failure is checked.
    auto pyproject = parse_pyproject_config(c.text);
    if (c.refused) {
      ASSERT_FALSE(config.has_value()) << c.text.substr(0, 60);
      // The refusal is the last line of the error, after the position text.
      EXPECT_TRUE(config.error().display().ends_with("\ntables nested deeper than 512 levels"))
          << config.error().display().substr(0, 200);
      ASSERT_FALSE(pyproject.has_value());
    } else {
      // Output is cut short so a failing case stays readable, since these texts run to thousands
      // of characters.
      EXPECT_TRUE(config.has_value()) << c.text.substr(0, 60) << ": " << config.error().display().substr(0, 300);
    }
  }
}

}  // namespace
}  // namespace quillmere
