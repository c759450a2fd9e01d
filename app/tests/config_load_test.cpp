// Loading a configuration from an explicit path, and upward discovery.
#include <gtest/gtest.h>

#include "config/load.h"
#include "config_fixture.h"

namespace quillmere {
namespace {

using testing::InDir;
using testing::ScratchDir;
using testing::write_file;
namespace fs = std::filesystem;

// Each host names a different input file, so a test can tell which host was read.
constexpr std::string_view kToml = "input = \"openapi.yaml\"\n";
constexpr std::string_view kPyproject = "[project]\nname = \"x\"\n[tool.quillmere]\ninput = \"py.yaml\"\n";
constexpr std::string_view kPackageJson = R"({"name": "x", "quillmere": {"input": "pkg.yaml"}})";

// std::get throws if input is not the plain-string form; every fixture here uses a string.
std::string input_path(const LoadedConfig& loaded) { return std::get<std::string>(loaded.config.input.v); }

// The host kind follows the file name, and any other name, such as custom.cfg, is read as
// dedicated TOML. config_dir is the parent of the path as given: a bare name gives an empty path,
// and a relative path stays relative.
TEST(ConfigLoad, ExplicitPathsAndConfigDir) {
  ScratchDir dir;
  write_file(dir / "quillmere.toml", kToml);
  write_file(dir / "sub/pyproject.toml", kPyproject);
  write_file(dir / "sub/package.json", kPackageJson);
  write_file(dir / "sub/custom.cfg", kToml);
  InDir in(dir.path());

  auto bare = load_config(fs::path("quillmere.toml"));
  ASSERT_TRUE(bare.has_value()) << bare.error().display();
  EXPECT_EQ(bare->config_dir, fs::path());
  EXPECT_EQ(input_path(*bare), "openapi.yaml");

  auto py = load_config(fs::path("sub/pyproject.toml"));
  ASSERT_TRUE(py.has_value()) << py.error().display();
  EXPECT_EQ(py->config_dir, fs::path("sub"));
  EXPECT_EQ(input_path(*py), "py.yaml");

  auto pj = load_config(fs::path("sub/package.json"));
  ASSERT_TRUE(pj.has_value()) << pj.error().display();
  EXPECT_EQ(input_path(*pj), "pkg.yaml");

  auto custom = load_config(fs::path("sub/custom.cfg"));
  ASSERT_TRUE(custom.has_value()) << custom.error().display();
  EXPECT_EQ(custom->config_dir, fs::path("sub"));

  auto absolute = load_config(dir / "sub/custom.cfg");
  ASSERT_TRUE(absolute.has_value());
  EXPECT_EQ(absolute->config_dir, dir / "sub");
}

TEST(ConfigLoad, ExplicitPathErrors) {
  ScratchDir dir;
  write_file(dir / "a/Package.json", kPackageJson);
  write_file(dir / "b/pyproject.toml", "[project]\nname = \"x\"\n");
  write_file(dir / "c/package.json", R"({"quillmere": null})");
  write_file(dir / "d/pyproject.toml", "[tool.quillmere]\n[tool.quillmere.python]\noutput = \"o\"\npackage_name = \"p\"\n");
  write_file(dir / "e/quillmere.toml", "input = \"\xff\"\n");
  write_file(dir / "f/package.json", "{\"quillmere\": {\"input\": 1}}");
  fs::create_directories(dir / "g/quillmere.toml");
  InDir in(dir.path());

  struct Case {
    std::string path;
    std::string display;  // whole text, or its first line for TOML errors
    int exit_code;
  };
  // Given explicitly, a pyproject.toml without the table or a package.json with a null key is an
  // error, not "no configuration".
  const Case cases[] = {
      {"missing.toml", "I/O error at missing.toml: No such file or directory (os error 2)", 3},
      {"a/Package.json", "invalid configuration: invalid quillmere config: TOML parse error at line 1, column 1", 2},
      {"b/pyproject.toml", "invalid configuration: b/pyproject.toml has no [tool.quillmere] table", 2},
      {"c/package.json", "invalid configuration: c/package.json has no \"quillmere\" key", 2},
      {"d/pyproject.toml", "invalid configuration: invalid pyproject.toml: TOML parse error at line 1, column 1", 2},
      {"e/quillmere.toml", "I/O error at e/quillmere.toml: stream did not contain valid UTF-8", 3},
      {"f/package.json",
       "invalid configuration: invalid package.json: data did not match any variant of untagged enum Input at line 1 column 25",
       2},
      {"g/quillmere.toml", "I/O error at g/quillmere.toml: Is a directory (os error 21)", 3},
  };
  for (const Case& c : cases) {
    auto loaded = load_config(fs::path(c.path));
    ASSERT_FALSE(loaded.has_value()) << c.path;
    std::string shown = loaded.error().display();
    // Only the first line is compared. The d case's detail comes on a later line and is checked
    // below.
    EXPECT_EQ(shown.substr(0, shown.find('\n')), c.display) << c.path;
    EXPECT_EQ(loaded.error().exit_code(), c.exit_code) << c.path;
  }
  auto d = load_config(fs::path("d/pyproject.toml"));
  ASSERT_FALSE(d.has_value());
  EXPECT_TRUE(d.error().display().ends_with("\nmissing field `input`")) << d.error().display();
}

// The search walks up from the start directory, and config_dir is the directory holding the host
// found. With no path, load_config searches from the working directory and returns an absolute
// config_dir.
TEST(ConfigDiscovery, FindsTheNearestHostUpward) {
  ScratchDir dir;
  write_file(dir / "quillmere.toml", kToml);
  fs::create_directories(dir / "a/b/c");
  auto found = discover_config(dir / "a/b/c");
  ASSERT_TRUE(found.has_value()) << found.error().display();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->config_dir, dir.path());

  {
    InDir in(dir / "a/b");
    auto loaded = load_config(std::nullopt);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    EXPECT_EQ(loaded->config_dir, dir.path());
    EXPECT_TRUE(loaded->config_dir.is_absolute());
  }
}

TEST(ConfigDiscovery, EachHostKind) {
  ScratchDir dir;
  write_file(dir / "py/pyproject.toml", kPyproject);
  write_file(dir / "pj/package.json", kPackageJson);
  auto py = discover_config(dir / "py");
  ASSERT_TRUE(py.has_value() && py->has_value());
  EXPECT_EQ(input_path(**py), "py.yaml");
  auto pj = discover_config(dir / "pj");
  ASSERT_TRUE(pj.has_value() && pj->has_value());
  EXPECT_EQ(input_path(**pj), "pkg.yaml");
}

// Two valid hosts in one directory are refused rather than one being preferred, whichever pair it
// is. The message names the directory.
TEST(ConfigDiscovery, SeveralHostsInOneDirectoryAreRefused) {
  ScratchDir dir;
  write_file(dir / "two/quillmere.toml", kToml);
  write_file(dir / "two/pyproject.toml", kPyproject);
  write_file(dir / "shared/pyproject.toml", kPyproject);
  write_file(dir / "shared/package.json", kPackageJson);
  for (const char* sub : {"two", "shared"}) {
    auto found = discover_config(dir / sub);
    ASSERT_FALSE(found.has_value()) << sub;
    EXPECT_EQ(found.error().display(),
              "invalid configuration: multiple quillmere config hosts found in " + (dir / sub).string());
  }

  // A pyproject.toml without the table is no host.
  write_file(dir / "one/quillmere.toml", kToml);
  // This pyproject.toml has no [tool.quillmere] table, so quillmere.toml is the only host in the
  // directory.
  write_file(dir / "one/pyproject.toml", "[project]\nname = \"x\"\n");
  auto one = discover_config(dir / "one");
  ASSERT_TRUE(one.has_value() && one->has_value());
  EXPECT_EQ(input_path(**one), "openapi.yaml");
}

// Broken pyproject.toml and package.json files are skipped and the search goes on upward. So are a
// quillmere.toml that is not UTF-8 and a package.json that is a directory. The search reaches the
// root's quillmere.toml four levels up.
TEST(ConfigDiscovery, BrokenSharedHostsArePassedOver) {
  ScratchDir dir;
  write_file(dir / "quillmere.toml", kToml);
  write_file(dir / "a/package.json", "{ not json");
  write_file(dir / "a/pyproject.toml", "[tool.quillmere]\npython = 5\n");
  write_file(dir / "a/b/pyproject.toml", "not = [toml");
  write_file(dir / "a/b/package.json", R"({"quillmere": {"python": 1}})");
  write_file(dir / "a/b/c/quillmere.toml", "input = \"\xfe\"\n");  // not UTF-8: absent
  fs::create_directories(dir / "a/b/c/d/package.json");           // a directory: absent
  auto found = discover_config(dir / "a/b/c/d");
  ASSERT_TRUE(found.has_value()) << found.error().display();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->config_dir, dir.path());
}

// A quillmere.toml that reads as UTF-8 but is invalid TOML stops the search with its error. It is
// not skipped, even though a valid package.json sits beside it and a valid file sits above.
TEST(ConfigDiscovery, BrokenDedicatedFileEndsTheSearch) {
  ScratchDir dir;
  write_file(dir / "quillmere.toml", kToml);
  write_file(dir / "sub/quillmere.toml", "input = [\n");
  write_file(dir / "sub/package.json", kPackageJson);
  auto found = discover_config(dir / "sub");
  ASSERT_FALSE(found.has_value());
  EXPECT_TRUE(found.error().display().starts_with(
      "invalid configuration: invalid quillmere config: TOML parse error at line"))
      << found.error().display();
}

// A directory holding .git is the last one searched, so the quillmere.toml above the repository is
// not reached; the result is "no configuration" rather than an error.
TEST(ConfigDiscovery, StopsAtGit) {
  ScratchDir dir;
  write_file(dir / "quillmere.toml", kToml);
  fs::create_directories(dir / "repo/.git");
  fs::create_directories(dir / "repo/src");
  auto none = discover_config(dir / "repo/src");
  ASSERT_TRUE(none.has_value()) << none.error().display();
  EXPECT_FALSE(none->has_value());

  // A `.git` file counts as well; a dangling `.git` link does not.
  write_file(dir / "wt/.git", "gitdir: elsewhere\n");
  fs::create_directories(dir / "wt/src");
  auto wt = discover_config(dir / "wt/src");
  ASSERT_TRUE(wt.has_value());
  EXPECT_FALSE(wt->has_value());
  fs::create_directories(dir / "dl/src");
  fs::create_symlink(dir / "nowhere", dir / "dl/.git");
  auto dl = discover_config(dir / "dl/src");
  // The link to nowhere does not count as .git, so the search passes dl and finds the root file.
  ASSERT_TRUE(dl.has_value() && dl->has_value());
  EXPECT_EQ((*dl)->config_dir, dir.path());

  // A host beside `.git` is still found.
  write_file(dir / "repo/package.json", kPackageJson);
  // The directory holding .git is itself still searched.
  auto beside = discover_config(dir / "repo/src");
  ASSERT_TRUE(beside.has_value() && beside->has_value());
  EXPECT_EQ((*beside)->config_dir, dir / "repo");

  {
    InDir in(dir / "wt/src");
    // Without an explicit path, finding nothing becomes a configuration error (exit 2) that lists
    // the three host kinds.
    auto loaded = load_config(std::nullopt);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().display(),
              "invalid configuration: no quillmere config found (quillmere.toml, pyproject.toml "
              "[tool.quillmere], or package.json \"quillmere\")");
    EXPECT_EQ(loaded.error().exit_code(), 2);
  }
}

}  // namespace
}  // namespace quillmere
