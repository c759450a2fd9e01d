// `init`: the scaffolds of the three hosts and the refusals.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

#include "config/load.h"
#include "config/scaffold.h"
#include "config_fixture.h"

namespace quillmere {
namespace {

using testing::config_golden;
using testing::expect_golden;
using testing::InDir;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;
namespace fs = std::filesystem;

// Folds `init_config`'s result into one string, so each outcome can be compared with a single
// EXPECT_EQ. Success becomes "wrote " plus the path it returned, and failure becomes the error's
// display text. Passing std::nullopt asks for the default dedicated file in the current directory.
std::string init_error(const std::optional<fs::path>& into) {
  auto r = init_config(into);
  if (r.has_value()) return "wrote " + r->string();
  return r.error().display();
}

// The texts are pinned by a golden file and also by their layout. The dedicated text is 78 bytes
// of required settings, then 159 bytes shared with the pyproject text, then 20 + 46 more, for 303
// in all. The pyproject text has a 111-byte header, the same 159 bytes, and its own tail from 111
// + 159 = 270.
TEST(ConfigInit, ScaffoldTexts) {
  const std::string dedicated = config::dedicated_scaffold();
  expect_golden(config_golden("init_dedicated.toml"), dedicated);
  EXPECT_EQ(dedicated.substr(0, 78),
            "input = \"openapi.yaml\"\n\n[python]\noutput = \"generated\"\npackage_name = \"client\"\n");
  EXPECT_EQ(dedicated.size(), 78u + 159u + 20u + 46u);
  const std::string pyproject = config::pyproject_scaffold();
  EXPECT_EQ(pyproject.substr(0, 111),
            "\n[tool.quillmere]\ninput = \"openapi.yaml\"\n\n[tool.quillmere.python]\n"
            "output = \"generated\"\npackage_name = \"client\"\n");
  // Both scaffolds carry the same middle block right after their required settings, so an edit
  // there must keep the two texts in step.
  EXPECT_EQ(pyproject.substr(111, 159), dedicated.substr(78, 159));
  EXPECT_EQ(pyproject.substr(270), "# [tool.quillmere.operation_names]\n# rules = [{ type = \"strip_fastapi_suffix\" }]\n");

  // Every scaffold loads as the same configuration.
  auto c = parse_config_toml(dedicated);
  // ASSERT, not EXPECT, because the next line dereferences the result.
  ASSERT_TRUE(c.has_value());
  // Reading the text back must give `scaffold_config()`, so the written text and the in-memory
  // scaffold cannot drift apart.
  EXPECT_EQ(*c, config::scaffold_config());
  // The pyproject parser returns two layers: an outer error-or-value, and an inner optional that
  // is empty when there is no [tool.quillmere] table. Both layers must hold a value before the
  // double dereference.
  auto p = parse_pyproject_config(pyproject);
  ASSERT_TRUE(p.has_value() && p->has_value());
  EXPECT_EQ(**p, config::scaffold_config());
}

// Run inside the scratch directory (InDir), so relative paths and the default file name resolve
// there. Any name other than the two host files gets the dedicated scaffold, and that name match
// is case-sensitive, as Package.json shows.
TEST(ConfigInit, DedicatedFile) {
  ScratchDir dir;
  InDir in(dir.path());
  EXPECT_EQ(init_error(std::nullopt), "wrote quillmere.toml");
  EXPECT_EQ(read_file(dir / "quillmere.toml"), config::dedicated_scaffold());
  // An existing file is refused rather than overwritten.
  EXPECT_EQ(init_error(std::nullopt), "invalid configuration: quillmere.toml already exists");

  // Any other name, one differing from package.json only in case included.
  EXPECT_EQ(init_error(fs::path("Package.json")), "wrote Package.json");
  EXPECT_EQ(read_file(dir / "Package.json"), config::dedicated_scaffold());
  EXPECT_EQ(init_error(fs::path("Package.json")), "invalid configuration: Package.json already exists");

  fs::create_directory(dir / "adir");
  // An existing directory at the target name is refused in the same way as a file.
  EXPECT_EQ(init_error(fs::path("adir")), "invalid configuration: adir already exists");

  // Missing parent directories are not created; the failure is an I/O error with exit code 3, not
  // a configuration error.
  auto missing_parent = init_config(fs::path("no/such/dir/q.toml"));
  ASSERT_FALSE(missing_parent.has_value());
  EXPECT_EQ(missing_parent.error().display(),
            "I/O error at no/such/dir/q.toml: No such file or directory (os error 2)");
  EXPECT_EQ(missing_parent.error().exit_code(), 3);
}

TEST(ConfigInit, DedicatedFileNeverFollowsADanglingLink) {
  ScratchDir dir;
  InDir in(dir.path());
  fs::create_symlink(dir / "elsewhere.toml", dir / "quillmere.toml");
  EXPECT_EQ(init_error(std::nullopt), "invalid configuration: quillmere.toml already exists");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.toml"));
}

// A missing pyproject.toml is created holding only the scaffold, which begins with a newline, so
// the new file starts with an empty line.
TEST(ConfigInit, PyprojectCreatedOrAppended) {
  ScratchDir dir;
  InDir in(dir.path());
  EXPECT_EQ(init_error(fs::path("pyproject.toml")), "wrote pyproject.toml");
  expect_golden(config_golden("init_pyproject_new.toml"), read_file(dir / "pyproject.toml"));
  EXPECT_TRUE(read_file(dir / "pyproject.toml").starts_with("\n[tool.quillmere]\n"));
  // The refusal names the table, unlike the dedicated file's "already exists".
  EXPECT_EQ(init_error(fs::path("pyproject.toml")),
            "invalid configuration: pyproject.toml already has a [tool.quillmere] table");

  // Existing text stays byte for byte; without a final newline the table
  // starts on the next line.
  const std::string project = "[project]\nname = \"demo\"\nversion = \"1.0\"";
  write_file(dir / "sub/pyproject.toml", project);
  EXPECT_EQ(init_error(fs::path("sub/pyproject.toml")), "wrote sub/pyproject.toml");
  const std::string appended = read_file(dir / "sub/pyproject.toml");
  expect_golden(config_golden("init_pyproject_project.toml"), appended);
  // The result is the old bytes plus the scaffold text. Because the scaffold starts with "\n", the
  // text `version = "1.0"` without a final newline is followed by `[tool.quillmere]` on the next
  // line.
  EXPECT_EQ(appended, project + config::pyproject_scaffold());
  // No temporary file is left after a successful append.
  EXPECT_FALSE(fs::exists(dir / "sub/pyproject.quillmere-tmp"));

  // Other tools' tables stay readable beside the new one.
  write_file(dir / "tools/pyproject.toml", "[tool.black]\nline-length = 100\n");
  // load_config reads the file as a whole, so this also shows the [tool.black] table does not
  // break parsing.
  EXPECT_EQ(init_error(fs::path("tools/pyproject.toml")), "wrote tools/pyproject.toml");
  auto loaded = load_config(fs::path("tools/pyproject.toml"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_EQ(loaded->config, config::scaffold_config());
}

// Each case is written fresh, init is tried, and the file must still hold exactly the written
// bytes. This shows the check happens before anything is written.
TEST(ConfigInit, PyprojectThatCouldNotTakeTheScaffoldIsLeftAlone) {
  ScratchDir dir;
  InDir in(dir.path());
  struct Case {
    std::string text;
    std::string display_start;
  };
  // Prefixes rather than whole messages, since TOML parse errors go on with position details on
  // further lines. The inline-table case shows the appended result is parsed as a candidate and
  // must read back as the scaffold configuration before it is written.
  const Case cases[] = {
      // A [tool.quillmere] table that does not read: a second one would
      // make the file invalid TOML.
      {"[tool.quillmere]\noutput = \"x\"\n", "invalid configuration: invalid pyproject.toml: TOML parse error"},
      {"tool = 5\n", "invalid configuration: invalid pyproject.toml: TOML parse error"},
      // An inline `tool` table cannot be extended by a table header.
      {"tool = { black = { line-length = 100 } }\n",
       "invalid configuration: cannot add a [tool.quillmere] table to pyproject.toml: the result would not "
       "read back as the scaffold configuration: invalid pyproject.toml: TOML parse error at line 4, column 1\n"},
      // Not TOML at all: the scaffold would never load.
      {"[project\n", "invalid configuration: invalid pyproject.toml: TOML parse error"},
  };
  for (const Case& c : cases) {
    write_file(dir / "pyproject.toml", c.text);
    std::string shown = init_error(fs::path("pyproject.toml"));
    EXPECT_TRUE(shown.starts_with(c.display_start)) << c.text << "\n" << shown;
    EXPECT_EQ(read_file(dir / "pyproject.toml"), c.text);
  }

  // A byte that is invalid in UTF-8 is reported as an I/O error, not as a configuration error.
  write_file(dir / "pyproject.toml", "name = \"\xff\"\n");
  auto bad_utf8 = init_config(fs::path("pyproject.toml"));
  ASSERT_FALSE(bad_utf8.has_value());
  EXPECT_EQ(bad_utf8.error().display(), "I/O error at pyproject.toml: stream did not contain valid UTF-8");
}

// The whole file is parsed and written back with the "quillmere" key added. The input's key order,
// nested objects and escapes are chosen so the golden file pins how the output is re-serialised.
TEST(ConfigInit, PackageJsonIsRewrittenSorted) {
  ScratchDir dir;
  InDir in(dir.path());
  write_file(dir / "package.json",
             "{\"name\": \"demo\", \"version\": \"1.0.0\", \"dependencies\": {\"zod\": \"^3\", \"a\": \"1\"},"
             " \"x\": {\"b\": [], \"a\": {}}, \"esc\": \"\\u00e9\\/\\t\"}");
  EXPECT_EQ(init_error(fs::path("package.json")), "wrote package.json");
  const std::string written = read_file(dir / "package.json");
  expect_golden(config_golden("init_package.json"), written);
  // The rewrite goes through a temporary file that is gone afterwards.
  EXPECT_FALSE(fs::exists(dir / "package.quillmere-tmp"));
  auto loaded = load_config(fs::path("package.json"));
  ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
  EXPECT_EQ(loaded->config, config::scaffold_config());
  // A second run refuses once the key is present.
  EXPECT_EQ(init_error(fs::path("package.json")),
            "invalid configuration: package.json already has an \"quillmere\" key");
}

// Numbers are written back from their source text, not from a parsed double or integer.
// 18446744073709551616 is 2^64, beyond 64-bit integers; 1E+2 is not turned into 100; and -0 keeps
// its sign. The expected text also shows the layout: keys sorted, two-space indent, one array
// element per line, and a final newline.
TEST(ConfigInit, PackageJsonNumbersKeepTheirText) {
  ScratchDir dir;
  InDir in(dir.path());
  write_file(dir / "package.json",
             R"({"big": 123456789012345678901234567890, "precise": 0.10000000000000000555, "exp": 1E+2,)"
             R"( "neg": -0, "max": 18446744073709551616, "list": [1.0, -12.50e-3]})");
  EXPECT_EQ(init_error(fs::path("package.json")), "wrote package.json");
  EXPECT_EQ(read_file(dir / "package.json"),
            "{\n"
            "  \"big\": 123456789012345678901234567890,\n"
            "  \"exp\": 1E+2,\n"
            "  \"list\": [\n"
            "    1.0,\n"
            "    -12.50e-3\n"
            "  ],\n"
            "  \"max\": 18446744073709551616,\n"
            "  \"neg\": -0,\n"
            "  \"precise\": 0.10000000000000000555,\n"
            "  \"quillmere\": {\n"
            "    \"input\": \"openapi.yaml\",\n"
            "    \"python\": {\n"
            "      \"output\": \"generated\",\n"
            "      \"package_name\": \"client\"\n"
            "    }\n"
            "  }\n"
            "}\n");
}

// Two kinds of case are refused: a root that is not an object, and a "quillmere" key already
// present, even with a null value or written twice. JSON syntax errors are reported with
// positions, and 128 nested arrays hit the recursion limit at column 128. Every case leaves the
// file byte for byte as written.
TEST(ConfigInit, PackageJsonRefusals) {
  ScratchDir dir;
  InDir in(dir.path());
  struct Case {
    std::string text;
    std::string display;
  };
  const Case cases[] = {
      {"[]", "invalid configuration: package.json is not a JSON object"},
      {"\"x\"", "invalid configuration: package.json is not a JSON object"},
      {R"({"quillmere": null})", "invalid configuration: package.json already has an \"quillmere\" key"},
      {R"({"quillmere": 1, "quillmere": 2})", "invalid configuration: package.json already has an \"quillmere\" key"},
      {"{\"a\": 1,}", "invalid configuration: invalid package.json: trailing comma at line 1 column 9"},
      {"{} {}", "invalid configuration: invalid package.json: trailing characters at line 1 column 4"},
      {std::string(128, '[') + std::string(128, ']'),
       "invalid configuration: invalid package.json: recursion limit exceeded at line 1 column 128"},
  };
  for (const Case& c : cases) {
    write_file(dir / "package.json", c.text);
    EXPECT_EQ(init_error(fs::path("package.json")), c.display) << c.text;
    EXPECT_EQ(read_file(dir / "package.json"), c.text);
  }
  // With its directory missing, the read fails as an I/O error and nothing is created.
  auto missing = init_config(fs::path("sub/package.json"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().display(), "I/O error at sub/package.json: No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(dir / "sub/package.json"));
}

// Lowers the file-size limit for its lifetime; a write past it fails with
// EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  // Saves the current limit and SIGXFSZ handler so the destructor can restore them. The signal is
  // ignored before the limit is lowered, and only the soft limit (rlim_cur) changes; the hard
  // limit stays as saved.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  // The limit is restored before the handler, so the signal stays ignored until writes can no
  // longer exceed the lowered limit.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  // Copying is deleted because a copy would restore the saved state a second time.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
};

// Top-level names in `dir`, not recursive. They are gathered in a set so the comparisons ignore
// listing order and reveal any leftover temporary files.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
  return out;
}

// The user's file is written with mode 0640 so the last part can check that permission bits
// survive the rewrite.
TEST(ConfigInit, HostRewriteGoesThroughATemporarySibling) {
  ScratchDir dir;
  InDir in(dir.path());
  const std::string original = "{\"name\": \"demo\"}";
  write_file(dir / "package.json", original);
  ::chmod((dir / "package.json").c_str(), 0640);
  // The temporary sibling cannot be written (no file may grow past 0
  // bytes): the write fails, the user's file is untouched and no temporary
  // file is left behind.
  {
    // The limit lasts only for this block, so the reads after it are not affected.
    FileSizeLimit limit(0);
    auto failed = init_config(fs::path("package.json"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().display().starts_with("I/O error at package.json: ")) << failed.error().display();
  }
  EXPECT_EQ(read_file(dir / "package.json"), original);
  // ".git" is listed because the scratch directory holds one, as this expectation shows.
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{".git", "package.json"}));

  // The temporary file has a name of its own: what sits at the names an
  // earlier build derived from the extension (another host's temporary
  // file, say) is neither in the way nor touched.
  fs::create_directory(dir / "package.quillmere-tmp");
  // Both old-style names are occupied, one by a directory and one by a file with content; init
  // must succeed anyway and leave both as they were.
  write_file(dir / "pyproject.quillmere-tmp", "another writer's");
  EXPECT_EQ(init_error(fs::path("package.json")), "wrote package.json");
  EXPECT_TRUE(fs::is_directory(dir / "package.quillmere-tmp"));
  EXPECT_EQ(read_file(dir / "pyproject.quillmere-tmp"), "another writer's");
  EXPECT_EQ(entries(dir.path()),
            (std::set<std::string>{".git", "package.json", "package.quillmere-tmp", "pyproject.quillmere-tmp"}));
  // Clean up and restore the original file and mode for the final part.
  fs::remove(dir / "package.quillmere-tmp");
  fs::remove(dir / "pyproject.quillmere-tmp");
  write_file(dir / "package.json", original);
  ::chmod((dir / "package.json").c_str(), 0640);

  // A successful rewrite keeps the file's permission bits, and a link
  // keeps pointing at its file.
  fs::create_directory(dir / "real");
  // package.json becomes a relative link into real/. The rewrite must update the target file
  // rather than replace the link with a plain file.
  fs::rename(dir / "package.json", dir / "real/package.json");
  fs::create_symlink("real/package.json", dir / "package.json");
  EXPECT_EQ(init_error(fs::path("package.json")), "wrote package.json");
  EXPECT_TRUE(fs::is_symlink(dir / "package.json"));
  EXPECT_NE(read_file(dir / "real/package.json").find("\"quillmere\""), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat((dir / "real/package.json").c_str(), &st), 0);
  // Masking with 0777 keeps only the permission bits, which must still be the 0640 set before the
  // rewrite.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace quillmere
