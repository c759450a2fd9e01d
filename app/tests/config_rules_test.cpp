// Operation-name rule validation and the target option records.
#include <gtest/gtest.h>

#include "config/load.h"
#include "config/options.h"

namespace quillmere {
namespace {

// Parses the text and, on a failed read, records a non-fatal failure with the displayed error. It
// then returns a default Config so the test runs on, and the later checks fail on the missing
// values. The ternary keeps error() from being called on a successful result.
Config toml(std::string_view text) {
  auto c = parse_config_toml(text);
  EXPECT_TRUE(c.has_value()) << (c.has_value() ? "" : c.error().display());
  return c.has_value() ? *c : Config{};
}

// Each case goes straight to compile_operation_name_rule, bypassing the loader, and the table pins
// the order of checks. Languages are checked before the type, since "nope" with "rust" reports the
// language. For "regex" the match is checked before the replace, so a rule missing both reports
// match. Type and language names must match exactly, with no case folding or trimming, and
// repeated languages pass.
TEST(ConfigRules, Validation) {
  struct Case {
    RuleConfig rule;
    std::string expected;  // "" for success, else the displayed error
  };
  const Case cases[] = {
      {{"regex", "a", "b", {}}, ""},
      {{"regex", "", "", {"python", "python", "typescript"}}, ""},
      {{"strip_fastapi_suffix", "x", "y", {}}, ""},
      {{"Regex", "a", "b", {}}, "invalid configuration: unknown operation-name rule type: \"Regex\""},
      {{"url", {}, {}, {}}, "invalid configuration: unknown operation-name rule type: \"url\""},
      {{"regex", {}, {}, {}}, "invalid configuration: operation-name rule type \"regex\" needs a \"match\" field"},
      {{"regex", "a", {}, {}}, "invalid configuration: operation-name rule type \"regex\" needs a \"replace\" field"},
      {{"regex", {}, "b", {}}, "invalid configuration: operation-name rule type \"regex\" needs a \"match\" field"},
      {{"nope", {}, {}, {"python", "rust"}}, "invalid configuration: unknown language: \"rust\""},
      {{"regex", "a", "b", {"Python"}}, "invalid configuration: unknown language: \"Python\""},
      {{"regex", "a", "b", {" python"}}, "invalid configuration: unknown language: \" python\""},
      {{"a\"b\\\n", {}, {}, {}}, "invalid configuration: unknown operation-name rule type: \"a\\\"b\\\\\\n\""},
  };
  for (const Case& c : cases) {
    auto rule = compile_operation_name_rule(c.rule);
    // The streamed error() is only evaluated when the expectation fails, so it is never read from
    // a successful result.
    if (c.expected.empty()) {
      EXPECT_TRUE(rule.has_value()) << c.rule.type << ": " << rule.error().display();
    } else {
      // ASSERT rather than EXPECT, because reading error() below needs a failed result.
      ASSERT_FALSE(rule.has_value()) << c.rule.type;
      EXPECT_EQ(rule.error().display(), c.expected);
      EXPECT_EQ(rule.error().exit_code(), 2);
    }
  }
}

// Compiling keeps the rules in file order and each rule's languages as written, duplicates
// included. The regex pattern is kept only as text, so "(" passes here.
TEST(ConfigRules, CompiledRulesKeepOrderLanguagesAndTexts) {
  Config c = toml(
      "input = \"a\"\n"
      "[[operation_names.rules]]\ntype = \"regex\"\nmatch = \"(\"\nreplace = \"$1\"\nlanguages = [\"typescript\", \"python\", \"typescript\"]\n"
      "[[operation_names.rules]]\ntype = \"strip_fastapi_suffix\"\nmatch = \"dropped\"\n");
  auto rules = compile_operation_name_rules(c);
  ASSERT_TRUE(rules.has_value());
  ASSERT_EQ(rules->size(), 2u);
  // The pattern is kept as text, even one that would not compile.
  EXPECT_EQ((*rules)[0], (OperationNameRule{{Language::Typescript, Language::Python, Language::Typescript},
                                           OperationNameRule::Regex{"(", "$1"}}));
  // The match text "dropped" is not carried, because the StripFastapiSuffix variant holds no
  // fields.
  EXPECT_EQ((*rules)[1], (OperationNameRule{{}, OperationNameRule::StripFastapiSuffix{}}));
}

// Rules are compiled in order and the first refusal ends the run, so "second" is never reported.
TEST(ConfigRules, FirstBadRuleIsReported) {
  Config c = toml(
      "input = \"a\"\n"
      "[[operation_names.rules]]\ntype = \"strip_fastapi_suffix\"\n"
      "[[operation_names.rules]]\ntype = \"first\"\n"
      "[[operation_names.rules]]\ntype = \"second\"\n");
  auto rules = compile_operation_name_rules(c);
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error().display(), "invalid configuration: unknown operation-name rule type: \"first\"");
}

// Each record takes the compiled rules plus its section's values. Absent keys take the section
// defaults: both emit flags on and snake_case for Python; every emit flag but emit_zod on and
// camelCase for TypeScript.
TEST(ConfigOptions, SectionDefaultsReachTheRecords) {
  Config c = toml(
      "input = \"a\"\n[python]\noutput = \"o\"\npackage_name = \"pkg\"\n"
      "[typescript]\noutput = \"t\"\npackage_name = \"tspkg\"\n"
      "[[operation_names.rules]]\ntype = \"strip_fastapi_suffix\"\nlanguages = [\"python\"]\n");
  auto py = python_target_options(c);
  ASSERT_TRUE(py.has_value());
  EXPECT_EQ(*py, (PythonOptions{{OperationNameRule{{Language::Python}, OperationNameRule::StripFastapiSuffix{}}},
                                "pkg", true, true, MethodNaming::SnakeCase}));
  auto ts = typescript_target_options(c);
  ASSERT_TRUE(ts.has_value());
  // A rule naming only Python still travels in the TypeScript record.
  EXPECT_EQ(*ts, (TypeScriptOptions{{OperationNameRule{{Language::Python}, OperationNameRule::StripFastapiSuffix{}}},
                                    "tspkg", true, true, true, false, MethodNaming::CamelCase}));

  // Explicit values override every default, and no rules gives an empty list.
  Config set = toml(
      "input = \"a\"\n[typescript]\noutput = \"t\"\npackage_name = \"p\"\nmethod_naming = \"preserve\"\n"
      "emit_package_json = false\nemit_tsconfig = false\nemit_self_tests = false\nemit_zod = true\n");
  auto ts2 = typescript_target_options(set);
  ASSERT_TRUE(ts2.has_value());
  EXPECT_EQ(*ts2, (TypeScriptOptions{{}, "p", false, false, false, true, MethodNaming::Preserve}));
}

TEST(ConfigOptions, BadRuleStopsTheRecord) {
  // Loading accepts the bad rule; building a record refuses it.
  Config c = toml(
      "input = \"a\"\n[typescript]\noutput = \"t\"\npackage_name = \"p\"\n"
      "[[operation_names.rules]]\ntype = \"regex\"\nreplace = \"x\"\n");
  auto ts = typescript_target_options(c);
  ASSERT_FALSE(ts.has_value());
  EXPECT_EQ(ts.error().display(),
            "invalid configuration: operation-name rule type \"regex\" needs a \"match\" field");

  // In package.json a JSON null for match counts as absent, so loading succeeds and only building
  // the record refuses it.
  auto pj = parse_package_json_config(
      R"({"quillmere": {"input": "a", "python": {"output": "o", "package_name": "p"},
          "operation_names": {"rules": [{"type": "regex", "match": null, "replace": "r"}]}}})");
  // The outer value is the read; the inner one is whether the file holds a quillmere entry.
  ASSERT_TRUE(pj.has_value() && pj->has_value());
  auto py = python_target_options(**pj);
  ASSERT_FALSE(py.has_value());
  EXPECT_EQ(py.error().display(),
            "invalid configuration: operation-name rule type \"regex\" needs a \"match\" field");
}

}  // namespace
}  // namespace quillmere
