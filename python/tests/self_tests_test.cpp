/*
 * Renders the Python self-test files for a model and checks them against a golden tree, then runs
 * them under pytest against the generated package in a real Python. The same file list from
 * test_files feeds both the golden comparison and the pytest runs, so the files checked in the
 * golden tree are also the ones executed. The pytest runs build the package in a fixed order:
 * first the models package, then the runtime files appended to it, then the test files passed
 * beside it. The later tests hold py_example_problem to reporting the first problem in member
 * order, whether or not its per-schema work is shared across calls, and hold the round-trip test
 * to embedding its example as a literal of the compact JSON.
 */
#include "self_tests/self_tests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/runtime.h"
#include "models/package.h"
#include "models_support.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/python_syntax.h"
#include "self_tests/example_check.h"

namespace quillmere::python {
namespace {

// The package name here must match the "client/" directory that run_python is given below, because
// the runtime and the test files are rendered for this name.
PythonOptions options() {
  PythonOptions o;
  o.package_name = "client";
  return o;
}

// The empty tests/__init__.py makes tests a regular Python package. If signature rendering fails,
// the failure is recorded and the file is still written empty, so the golden comparison and the
// pytest run still go ahead and report what they find.
std::vector<GeneratedFile> test_files(const ApiModel& model) {
  auto signatures = render_py_signature_tests(model, options());
  EXPECT_TRUE(signatures.has_value());
  return {{"tests/__init__.py", ""},
          {"tests/test_serde_roundtrip.py", render_py_roundtrip_tests(model, options())},
          {"tests/test_operation_signatures.py", signatures ? *signatures : ""},
          {"tests/test_client.py", render_py_client_tests(model, options())}};
}

TEST(PySelfTests, Golden) {
  const std::string dir = QUILLMERE_TEST_DATA "/self_tests";
  const ApiModel model = test::load_spec_file(dir + "/spec.yaml");
  testing::expect_golden_tree(dir + "/expected", test::tree_of(test_files(model)));
}

// The generated suite runs under pytest against the generated package and
// nothing fails: tests whose example cannot validate are skipped with their
// reason, every other one passes.
TEST(PySelfTests, GeneratedSuitePassesUnderPytest) {
  // An empty path means no interpreter is configured, so the test is skipped rather than failed.
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/self_tests/spec.yaml");
  std::vector<GeneratedFile> package = emit_py_models_package(model);
  auto runtime = emit_py_runtime_files(model, options());
  // A runtime error stops the test here and prints its display text, since nothing after this step
  // can run without those files.
  ASSERT_TRUE(runtime.has_value()) << runtime.error().display();
  for (auto& f : *runtime) package.push_back(std::move(f));
  // The -rs flag makes pytest print the reason for each skip, and no:cacheprovider stops it from
  // writing a cache directory among the generated files. The last stdout line is pytest's summary,
  // and the script requires both exact counts to appear in it.
  const std::string script = R"PY(
import subprocess, sys
r = subprocess.run([sys.executable, "-m", "pytest", "-q", "-rs", "-p", "no:cacheprovider", "tests"],
                   capture_output=True, text=True)
print(r.stdout, r.stderr)
summary = r.stdout.strip().splitlines()[-1]
assert r.returncode == 0, summary
assert "7 skipped" in summary and "10 passed" in summary, summary
)PY";
  const auto result = test::run_python(python, package, "client/", test_files(model), script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// Shapes whose examples once made the suite fail: discriminated unions whose
// variants do not declare the tag (plain, and allOf over a shared base),
// integer bounds at the bottom of the 64-bit range, and formatted strings
// with length bounds, zeros that came out negative, bounds no value meets.
// Each test passes or is skipped with its reason.
TEST(PySelfTests, ExampleShapesPassOrSkip) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/self_tests/example_shapes.yaml");
  std::vector<GeneratedFile> package = emit_py_models_package(model);
  auto runtime = emit_py_runtime_files(model, options());
  ASSERT_TRUE(runtime.has_value()) << runtime.error().display();
  for (auto& f : *runtime) package.push_back(std::move(f));
  // The -v flag lists each test with PASSED or SKIPPED, and the name checks below search stdout
  // for those lines.
  const std::string script = R"PY(
import subprocess, sys
r = subprocess.run([sys.executable, "-m", "pytest", "-v", "-rs", "-p", "no:cacheprovider", "tests"],
                   capture_output=True, text=True)
print(r.stdout, r.stderr)
summary = r.stdout.strip().splitlines()[-1]
assert r.returncode == 0 and "failed" not in summary, summary
for name in ("lowest", "bounded_strings", "cat", "dog", "circle", "square", "tens", "zeros"):
    assert "::test_roundtrip_" + name + " PASSED" in r.stdout, name
for name in ("code", "tags", "count", "step", "ratio", "sized"):
    assert "::test_roundtrip_" + name + " SKIPPED" in r.stdout, name
)PY";
  const auto result = test::run_python(python, package, "client/", test_files(model), script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// An object example's problem is the first one among its members in key
// order (a missing required property before any of them, members that are no
// property checked against additionalProperties), whether the checks share
// their per-schema work across examples or not; small and large objects alike.
TEST(PySelfTests, ObjectExampleProblemsFollowMemberOrder) {
  // This builds twenty integer properties, p10 to p29, each with a maximum of 5. Their two-digit
  // names make key order match numeric order, so p12 comes before p20, and p20 comes before p29.
  std::string big_properties;
  for (int i = 0; i < 20; ++i) big_properties += "        p" + std::to_string(10 + i) + ": {type: integer, maximum: 5}\n";
  const ApiModel model = test::load_spec(
      "openapi: 3.0.3\n"
      "info: {title: t, version: '1'}\n"
      "paths: {}\n"
      "components:\n"
      "  schemas:\n"
      "    Small:\n"
      "      type: object\n"
      "      required: [c]\n"
      "      properties:\n"
      "        b: {type: integer, maximum: 5}\n"
      "        a: {type: string, pattern: '^x$'}\n"
      "        c: {type: string}\n"
      "      additionalProperties: {type: boolean}\n"
      "    Big:\n"
      "      type: object\n"
      "      required: [p29]\n"
      "      properties:\n" +
      big_properties);
  using Object = JsonValue::Object;
  // Key order decides the result. For {a: "y", b: 9, c: "v"}, a comes before b, so the pattern
  // problem is reported, not the bounds problem. The member "0" is not a property, so it is
  // checked against additionalProperties (boolean), and it sorts before "a". A missing c is
  // reported before any member's problem.
  const std::string pattern = "the example does not match the pattern of a string";
  const std::string bounds = "the example is outside the numeric bounds";
  const std::string lacks = "the example lacks a required property";
  const struct {
    const char* schema;
    JsonValue example;
    std::optional<std::string> problem;
  } cases[] = {
      {"Small", Object{{"c", "v"}}, std::nullopt},
      {"Small", Object{}, lacks},
      {"Small", Object{{"a", "y"}, {"b", 9}}, lacks},
      {"Small", Object{{"a", "y"}, {"b", 9}, {"c", "v"}}, pattern},
      {"Small", Object{{"b", 9}, {"c", 1}}, bounds},
      {"Small", Object{{"a", "x"}, {"c", 1}}, std::string("the example is not a string")},
      {"Small", Object{{"aa", true}, {"c", "v"}}, std::nullopt},
      {"Small", Object{{"0", 1}, {"a", "y"}, {"c", "v"}}, std::string("the example is not a boolean")},
      {"Small", Object{{"a", "x"}, {"ab", 1}, {"b", 9}, {"c", "v"}}, std::string("the example is not a boolean")},
      {"Big", Object{{"p29", 1}}, std::nullopt},
      {"Big", Object{{"p10", 1}}, lacks},
      {"Big", Object{{"p12", 9}, {"p20", "x"}, {"p29", 1}}, bounds},
      {"Big", Object{{"p12", 1}, {"p20", "x"}, {"p29", 1}}, std::string("the example is not an integer")},
      {"Big", Object{{"p00", "any"}, {"p29", 1}, {"p99", 1}}, std::nullopt},
  };
  // This object outlives the loop, so its per-schema work carries from case to case. Each case
  // also gets a fresh PatternCache, which gives the unshared answer, and both answers must be
  // equal.
  PyExampleChecks shared;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema + (" " + json_compact(c.example)));
    PatternCache patterns;
    EXPECT_EQ(py_example_problem(TypeRef::named(c.schema), c.example, model, patterns), c.problem);
    EXPECT_EQ(py_example_problem(TypeRef::named(c.schema), c.example, model, shared), c.problem);
  }
}

// A schema met again under the same value has the answer of its first walk;
// under another value it is walked again.
TEST(PySelfTests, RepeatedNamedValuesKeepTheirProblem) {
  // Outer refers to Inner twice, so one Outer example walks Inner twice, once for x and once for
  // y.
  const ApiModel model = test::load_spec(
      "openapi: 3.0.3\n"
      "info: {title: t, version: '1'}\n"
      "paths: {}\n"
      "components:\n"
      "  schemas:\n"
      "    Inner:\n"
      "      type: object\n"
      "      required: [v]\n"
      "      properties:\n"
      "        v: {type: integer, maximum: 5}\n"
      "    Outer:\n"
      "      type: object\n"
      "      required: [x, y]\n"
      "      properties:\n"
      "        x: {$ref: '#/components/schemas/Inner'}\n"
      "        y: {$ref: '#/components/schemas/Inner'}\n");
  using Object = JsonValue::Object;
  const JsonValue good = Object{{"v", 1}}, bad = Object{{"v", 9}};
  const std::string bounds = "the example is outside the numeric bounds";
  const struct {
    JsonValue example;
    std::optional<std::string> problem;
  } cases[] = {
      {Object{{"x", good}, {"y", bad}}, bounds},  {Object{{"x", bad}, {"y", good}}, bounds},
      {Object{{"x", good}, {"y", good}}, std::nullopt}, {Object{{"x", bad}, {"y", bad}}, bounds},
      {Object{{"x", good}, {"y", good}}, std::nullopt}, {Object{{"x", good}, {"y", 1}}, std::string("the example is not an object")},
  };
  // The checks are shared across all cases. The case {x: good, y: good} that follows {x: bad, y:
  // bad} must still report no problem, so a stored answer is reused only for the same value, not
  // for every later use of the schema.
  PyExampleChecks shared;
  for (const auto& c : cases) {
    SCOPED_TRACE(json_compact(c.example));
    EXPECT_EQ(py_example_problem(TypeRef::named("Outer"), c.example, model, shared), c.problem);
  }
}

// Example text goes into the test as string_literal(json_compact(example)):
// quotes, backslashes, controls, DEL, non-ASCII and ill-formed UTF-8 alike.
TEST(PySelfTests, RoundTripExampleIsTheLiteralOfItsJson) {
  using Object = JsonValue::Object;
  using Array = JsonValue::Array;
  // Several strings put their special byte after a fixed run of plain bytes: a quote after 8
  // bytes, a backslash after 15, and 0x1f or é after 16. The other strings mix in escapes, line
  // and paragraph separators, and bytes that are not valid UTF-8.
  const JsonValue cases[] = {
      JsonValue(nullptr),
      JsonValue("plain"),
      JsonValue("a plain text of some length ~ with every printable byte: !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}"),
      JsonValue(std::string("sixteen bytes ok\x7f then more plain text")),
      JsonValue(std::string("eight by\"es, then a quote")),
      JsonValue(std::string("0123456789abcdef\x1f")),
      JsonValue(std::string("0123456789abcde\\")),
      JsonValue(std::string("0123456789abcdef\xc3\xa9")),
      JsonValue(std::string("q\"b\\s/\t\n\r\b\f\x01\x7f{}")),
      JsonValue(std::string("caf\xc3\xa9 \xe2\x80\xa8 \xc2\x85 \xff\xfe end")),
      JsonValue(Array{1, -2, 1.5, true, false, JsonValue(nullptr), "x\"y"}),
      JsonValue(Object{{"k\"ey", Object{{"\xc3\xa9", Array{"a\\b", Object{}}}}}, {"plain", "v"}, {"z", Array{}}}),
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(json_compact(example));
    // The check looks for the exact line. So the rendered test must hold json.loads of the Python
    // literal of the compact JSON, built by the same string_literal and json_compact calls used
    // here.
    const std::string test = render_py_roundtrip_test("t", "T", example);
    EXPECT_NE(test.find("example = json.loads(" + string_literal(json_compact(example)) + ")\n"), std::string::npos)
        << test;
  }
}

}  // namespace
}  // namespace quillmere::python
