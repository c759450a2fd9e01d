#include "self_tests/self_tests.h"

#include <gtest/gtest.h>

#include "lib/runtime.h"
#include "models/package.h"
#include "models_support.h"

namespace quillmere::python {
namespace {

PythonOptions options() {
  PythonOptions o;
  o.package_name = "client";
  return o;
}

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
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/self_tests/spec.yaml");
  std::vector<GeneratedFile> package = emit_py_models_package(model);
  auto runtime = emit_py_runtime_files(model, options());
  ASSERT_TRUE(runtime.has_value()) << runtime.error().display();
  for (auto& f : *runtime) package.push_back(std::move(f));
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

}  // namespace
}  // namespace quillmere::python
