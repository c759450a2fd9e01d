/*
 * Tests how a spec document is loaded from a file, an input command, an override path or a
 * configuration file, and the text of each error and its exit code. The SpecLoading fixture gives
 * each test a fresh temporary directory named by process id and test name. write() creates files
 * under it, and command_config() builds a Config whose input is a command. outcome() turns each
 * Result into one string: the error's display text, "title …" or "ok". Several tests change the
 * current directory or PATH and set them back at their end.
 */
#include "lib/spec_loading.h"

#include <gtest/gtest.h>

#include "quillmere/core/utf8.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/load.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class SpecLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("quillmere_spec_loading_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left under the same name, since process ids can repeat between runs.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes the text in binary mode at a path relative to root_, creating parent directories first,
  // and returns the full path.
  fs::path write(const fs::path& rel, std::string_view text) {
    const fs::path p = root_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // A document without a string title gives "ok", so a failure and a title-less success compare
  // differently.
  static std::string outcome(const Result<DocumentValue>& r) {
    if (!r.has_value()) return r.error().display();
    const DocumentValue* title = r->get("title");
    return title && title->as_string() ? "title " + *title->as_string() : "ok";
  }

  // Wraps the argument list, optional working directory and environment in an InputCommand inside
  // the configuration's input variant.
  static Config command_config(std::vector<std::string> command,
                               std::optional<std::string> cwd = std::nullopt,
                               std::map<std::string, std::string> env = {}) {
    Config c;
    c.input.v = InputTable(InputCommand{std::move(command), std::move(cwd), std::move(env)});
    return c;
  }

  fs::path root_;
};

TEST_F(SpecLoading, ReadSpecFile) {
  const fs::path yaml = write("a.yaml", "title: from yaml\n");
  const fs::path json = write("b.json", R"({"title": "from json"})");
  const fs::path bad = write("bad.yaml", "title: [\n");
  // The byte after "caf" does not form valid UTF-8. "title: caf" fills ten columns, so the error
  // is reported at column 11.
  const fs::path latin1 = write("latin1.yaml", "title: caf\xe9\n");
  EXPECT_EQ(outcome(read_spec_file(yaml)), "title from yaml");
  EXPECT_EQ(outcome(read_spec_file(json)), "title from json");
  EXPECT_EQ(outcome(read_spec_file(bad)),
            "YAML parse error at " + bad.string() +
                ": flow sequence without a closing bracket at line 2 column 1");
  EXPECT_EQ(outcome(read_spec_file(latin1)),
            "YAML parse error at " + latin1.string() + ": invalid UTF-8 at line 1 column 11");
  EXPECT_EQ(outcome(read_spec_file(root_ / "missing.yaml")),
            "I/O error at " + (root_ / "missing.yaml").string() +
                ": No such file or directory (os error 2)");
  // Reading a directory fails with the OS message and errno number, just as a missing file does.
  EXPECT_EQ(outcome(read_spec_file(root_)),
            "I/O error at " + root_.string() + ": Is a directory (os error 21)");
  auto err = read_spec_file(root_ / "missing.yaml");
  // Both I/O errors and parse errors map to exit code 3.
  EXPECT_EQ(err.error().exit_code(), 3);
  EXPECT_EQ(read_spec_file(bad).error().exit_code(), 3);
}

TEST_F(SpecLoading, ConfiguredFilesAreJoinedToTheConfigurationDirectory) {
  write("sub/api/openapi.yaml", "title: joined\n");
  const fs::path abs = write("elsewhere.yaml", "title: absolute\n");
  Config as_string;
  as_string.input.v = std::string("api/openapi.yaml");
  Config as_table;
  as_table.input.v = InputTable(InputFile{"api/openapi.yaml"});
  Config absolute;
  absolute.input.v = abs.string();
  Config missing;
  missing.input.v = std::string("api/missing.yaml");
  // A relative input, given as a string or as a file table, is joined to the configuration
  // directory root_/sub. An absolute one is used unchanged.
  EXPECT_EQ(outcome(load_spec_source(as_string, root_ / "sub", std::nullopt)), "title joined");
  EXPECT_EQ(outcome(load_spec_source(as_table, root_ / "sub", std::nullopt)), "title joined");
  EXPECT_EQ(outcome(load_spec_source(absolute, root_ / "sub", std::nullopt)), "title absolute");
  // The error names the joined path, not the path as written.
  EXPECT_EQ(outcome(load_spec_source(missing, root_ / "sub", std::nullopt)),
            "I/O error at " + (root_ / "sub/api/missing.yaml").string() +
                ": No such file or directory (os error 2)");
  write("sub/api/broken.yaml", "a: 1\na: 2\n");
  Config broken;
  broken.input.v = std::string("api/broken.yaml");
  // Duplicate mapping keys are rejected, and the error points at the second occurrence.
  EXPECT_EQ(outcome(load_spec_source(broken, root_ / "sub", std::nullopt)),
            "YAML parse error at " + (root_ / "sub/api/broken.yaml").string() +
                ": duplicate mapping key \"a\" at line 2 column 1");
}

TEST_F(SpecLoading, AnOverrideIsReadAsWrittenWhateverTheConfiguredInput) {
  const fs::path override_path = write("override.yaml", "title: override\n");
  // The configured command would fail; it is never started.
  const Config c = command_config({"false"});
  // When an override is given, the configured command is never run, so its failure cannot show.
  EXPECT_EQ(outcome(load_spec_source(c, root_ / "sub", override_path)), "title override");
  // A relative override is not joined to the configuration directory.
  const fs::path cwd = fs::current_path();
  // The override is resolved against the process's current directory, which is restored
  // afterwards.
  fs::current_path(root_);
  EXPECT_EQ(outcome(load_spec_source(c, root_ / "sub", fs::path("override.yaml"))),
            "title override");
  fs::current_path(cwd);
}

TEST_F(SpecLoading, InputCommands) {
  // A program named `gen` on PATH that fails with a message.
  write("bin/gen", "#!/bin/sh\necho boom >&2\nexit 3\n");
  // owner_all makes the script executable, so it can be found through PATH.
  fs::permissions(root_ / "bin/gen", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Prepending root_/bin lets the bare name gen resolve to the script; the old PATH is restored at
  // the end.
  setenv("PATH", ((root_ / "bin").string() + ":" + old_path).c_str(), 1);

  fs::create_directories(root_ / "cfg/tools");
  const std::string cfg = (root_ / "cfg").string();
  struct Case {
    Config config;
    std::string want;
    int exit_code;
  };
  // Cases in order: a command with no cwd runs in the configuration directory, and a relative cwd
  // is joined to it. Environment entries reach the child whatever their order. Stdin is empty, so
  // $(cat) adds nothing. A non-zero exit discards stdout even if it would parse, and gives exit
  // code 1 with stderr appended and the words joined by plain spaces. Invalid stderr bytes become
  // U+FFFD. Death by signal reports its number. A missing program or a missing cwd is an I/O
  // error, and a YAML error is blamed on the first word, both with code 3. An empty command gives
  // code 1.
  const std::vector<Case> cases = {
      {command_config({"sh", "-c", "printf 'title: from command'"}), "title from command", 0},
      {command_config({"sh", "-c", "echo \"title: $(pwd)\""}), "title " + cfg, 0},
      {command_config({"sh", "-c", "echo \"title: $(pwd)\""}, "tools"), "title " + cfg + "/tools", 0},
      {command_config({"sh", "-c", "echo \"title: v$A$B\""}, std::nullopt, {{"B", "2"}, {"A", "1"}}),
       "title v12", 0},
      {command_config({"sh", "-c", "echo \"title: x$(cat)\""}), "title x", 0},
      {command_config({"gen", "--out", "a b"}),
       "input command \"gen --out a b\" failed with exit code: 3: boom\n", 1},
      {command_config({"sh", "-c", "printf 'title: partial'; printf 'bad \\377\\n' >&2; exit 1"}),
       "input command \"sh -c printf 'title: partial'; printf 'bad \\\\377\\\\n' >&2; exit 1\" "
       "failed with exit code: 1: bad \xEF\xBF\xBD\n",
       1},
      {command_config({"sh", "-c", "printf 'title: partial'; echo dying >&2; kill -9 $$"}),
       "input command \"sh -c printf 'title: partial'; echo dying >&2; kill -9 $$\" failed with "
       "signal: 9: dying\n",
       1},
      {command_config({"quillmere-no-such-program", "x"}),
       "I/O error at quillmere-no-such-program: No such file or directory (os error 2)", 3},
      {command_config({"sh", "-c", "true"}, "missing-dir"),
       "I/O error at sh: No such file or directory (os error 2)", 3},
      {command_config({"sh", "-c", "echo '{not: yaml'"}),
       "YAML parse error at sh: missing comma in flow mapping at line 2 column 1", 3},
      {command_config({}), "input command is empty", 1},
  };
  // The exit code is compared only for failures; successful cases carry 0 unused.
  for (const auto& c : cases) {
    auto r = load_spec_source(c.config, root_ / "cfg", std::nullopt);
    EXPECT_EQ(outcome(r), c.want);
    if (!r.has_value()) {
      EXPECT_EQ(r.error().exit_code(), c.exit_code) << c.want;
    }
  }
  setenv("PATH", old_path.c_str(), 1);
}

TEST_F(SpecLoading, AnEmptyConfigurationDirectoryIsTheCurrentOne) {
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  write("here.yaml", "title: here\n");
  Config file;
  file.input.v = std::string("here.yaml");
  // An empty configuration directory means the current one, both for joining file paths and as the
  // command's working directory.
  EXPECT_EQ(outcome(load_spec_source(file, fs::path(), std::nullopt)), "title here");
  EXPECT_EQ(outcome(load_spec_source(command_config({"sh", "-c", "echo \"title: $(pwd)\""}),
                                     fs::path(), std::nullopt)),
            "title " + fs::canonical(root_).string());
  fs::current_path(cwd);
}

TEST_F(SpecLoading, LargeCommandOutputIsReadWhole) {
  // About 50 MB of YAML on standard output.
  auto r = load_spec_source(
      command_config({"sh", "-c", "echo 'items:'; yes '  - 0123456789012345678901234567890123456789' | head -n 1200000"}),
      root_, std::nullopt);
  ASSERT_TRUE(r.has_value()) << r.error().display();
  // The item count proves that no output was lost.
  EXPECT_EQ(r->get("items")->as_sequence()->size(), 1200000u);
}

TEST_F(SpecLoading, CheckInputChoosesBetweenInputAndConfiguration) {
  const fs::path spec = write("spec.yaml", "title: direct\n");
  // --input alone: no configuration is read or searched for.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  // With only an input path, the path is read relative to the current directory, and no
  // configuration is read or searched for.
  EXPECT_EQ(outcome(load_check_input(std::nullopt, fs::path("spec.yaml"))), "title direct");
  fs::current_path(cwd);
  EXPECT_EQ(outcome(load_check_input(std::nullopt, spec)), "title direct");
  // With --config the configuration must load; its error comes back unchanged.
  const fs::path missing_config = root_ / "missing/quillmere.toml";
  auto expected = load_config(missing_config);
  ASSERT_FALSE(expected.has_value());
  // The expected message comes from load_config itself, so load_check_input must pass the
  // configuration error on unchanged, whether or not an input is given.
  EXPECT_EQ(outcome(load_check_input(missing_config, spec)), expected.error().display());
  EXPECT_EQ(outcome(load_check_input(missing_config, std::nullopt)), expected.error().display());
}

TEST_F(SpecLoading, CheckInputThroughAConfigurationFile) {
  write("sub/quillmere.toml", "input = \"api/openapi.yaml\"\n");
  write("sub/api/openapi.yaml", "title: configured\n");
  write("spec.yaml", "title: from cwd\n");
  write("sub/spec.yaml", "title: beside the configuration\n");
  write("cmd/quillmere.toml",
        "[input]\ntype = \"command\"\ncommand = [\"sh\", \"-c\", \"echo title: $(basename $(pwd))\"]\n");
  EXPECT_EQ(outcome(load_check_input(root_ / "sub/quillmere.toml", std::nullopt)), "title configured");
  // The command runs in its configuration file's directory, so basename of pwd yields "cmd".
  EXPECT_EQ(outcome(load_check_input(root_ / "cmd/quillmere.toml", std::nullopt)), "title cmd");
  // With both, the configuration must load but --input is read as written,
  // relative to the current directory.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  // spec.yaml is read from root_, not from sub/spec.yaml beside the configuration, even though
  // that configuration must still load.
  EXPECT_EQ(outcome(load_check_input(fs::path("sub/quillmere.toml"), fs::path("spec.yaml"))),
            "title from cwd");
  // Discovery from the current directory when --config is absent.
  fs::current_path(root_ / "sub/api");
  // Starting two levels below sub, discovery still reaches sub/quillmere.toml and its configured
  // input.
  EXPECT_EQ(outcome(load_check_input(std::nullopt, std::nullopt)), "title configured");
  fs::current_path(cwd);
}

// Every invalid byte or sequence is replaced with U+FFFD. An incomplete multi-byte prefix gives
// one replacement. The rejected two-byte and three-byte forms give one per byte, and so does each
// stray continuation byte.
TEST(DecodeUtf8Lossy, ReplacesEveryInvalidSequence) {
  struct Case {
    std::string in, want;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", "a" + r + "b"},
      {"\xE2\x82" "a", r + "a"},
      {"\xC0\xAF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xF0\x9F\x98", r},
      {"\x80\x80", r + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8::lossy(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace quillmere
