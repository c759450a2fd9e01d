// write_outputs end to end on small file lists in scratch directories: the
// plan, refusal, force, dry run, deletes with pruning, containment, and the
// manifest following a write that failed part-way.
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "quillmere/testing/golden.h"
#include "writer/plan.h"
#include "writer_test_support.h"

namespace quillmere::writer_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<GeneratedFile> kFirst = {
    {"pyproject.toml", "[project]\nname = \"pets\"\n"},
    {"pets/__init__.py", ""},
    {"pets/models/pet.py", "class Pet:\n    name: str\n"},
    {"pets/py.typed", ""},
};

std::string golden_path(const std::string& name) {
  return std::string(QUILLMERE_TEST_DATA) + "/writer/" + name;
}

ino_t inode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_ino;
}

TEST(WriterTransaction, FirstWriteCreatesFilesAndExactManifest) {
  ScratchDir tmp;
  const fs::path out = tmp / "deep/out";
  const Outcome outcome = write_ok(out, kFirst);
  EXPECT_THAT(outcome.written, ElementsAre("pets/__init__.py", "pets/models/pet.py",
                                           "pets/py.typed", "pyproject.toml"));
  EXPECT_THAT(outcome.deleted, IsEmpty());
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.unchanged, IsEmpty());
  EXPECT_THAT(outcome.warnings, IsEmpty());
  for (const auto& f : kFirst) EXPECT_EQ(file_text(out / f.path), f.contents) << f.path;
  quillmere::testing::expect_golden(golden_path("first_write_manifest.json"), manifest_of(out));
  // The lock file stays, empty; no temporary sibling is left behind.
  EXPECT_THAT(tree(out), ElementsAre(".quillmere-manifest.json", ".quillmere-manifest.json.lock",
                                     "pets/", "pets/__init__.py", "pets/models/",
                                     "pets/models/pet.py", "pets/py.typed", "pyproject.toml"));
  EXPECT_EQ(file_text(out / ".quillmere-manifest.json.lock"), "");
}

TEST(WriterTransaction, TypescriptManifestWithFractionalTime) {
  ScratchDir tmp;
  write_ok(tmp.path(), {{"src/index.ts", "export {};\n"}},
           {.at = {1738310709, 250'000'000}, .language = Language::Typescript});
  quillmere::testing::expect_golden(golden_path("typescript_manifest.json"), manifest_of(tmp.path()));
}

TEST(WriterTransaction, SecondIdenticalRunWritesNothingButTheManifest) {
  ScratchDir tmp;
  write_ok(tmp.path(), kFirst);
  const ino_t before = inode(tmp / "pets/models/pet.py");
  const Outcome outcome = write_ok(tmp.path(), kFirst, {.at = {1738310710, 5}});
  EXPECT_THAT(outcome.written, IsEmpty());
  EXPECT_THAT(outcome.unchanged, ElementsAre("pets/__init__.py", "pets/models/pet.py",
                                             "pets/py.typed", "pyproject.toml"));
  EXPECT_EQ(inode(tmp / "pets/models/pet.py"), before);  // not replaced
  EXPECT_NE(manifest_of(tmp.path()).find("\"generated_at\": \"2025-01-31T08:05:10.000000005Z\""),
            std::string::npos);
}

// v1 of three files, one of them edited by hand, then v2 that changes two and
// drops the third.
struct HandEdit : ::testing::Test {
  ScratchDir tmp;
  fs::path out = tmp / "out";
  std::vector<GeneratedFile> v2 = {{"a.py", "a = 2\n"}, {"b.py", "b = 2\n"}};

  void SetUp() override {
    write_ok(out, {{"a.py", "a = 1\n"}, {"b.py", "b = 1\n"}, {"gone/stale.py", "s = 1\n"}});
    put_file(out / "a.py", "a = 1  # mine\n");
  }
};

TEST_F(HandEdit, IsBlockedAndNothingIsWrittenOrDeleted) {
  const std::string manifest = manifest_of(out);
  const std::string marker = (tmp / "hook-ran").string();
  const Outcome outcome =
      write_ok(out, v2, {.hook = PostEmitHook{{"touch", marker}, tmp.path()}});
  EXPECT_THAT(outcome.blocked, ElementsAre("a.py"));
  EXPECT_THAT(outcome.written, ElementsAre("b.py"));  // what the write would have done
  EXPECT_THAT(outcome.deleted, ElementsAre("gone/stale.py"));
  EXPECT_EQ(file_text(out / "a.py"), "a = 1  # mine\n");
  EXPECT_EQ(file_text(out / "b.py"), "b = 1\n");
  EXPECT_EQ(file_text(out / "gone/stale.py"), "s = 1\n");
  EXPECT_EQ(manifest_of(out), manifest);
  EXPECT_FALSE(fs::exists(marker));  // no hook on a refused write
}

TEST_F(HandEdit, ForceOverwritesAndRecords) {
  const Outcome outcome = write_ok(out, v2, {.force = true});
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("a.py", "b.py"));
  EXPECT_THAT(outcome.deleted, ElementsAre("gone/stale.py"));
  EXPECT_EQ(file_text(out / "a.py"), "a = 2\n");
  EXPECT_FALSE(fs::exists(out / "gone"));
  const FileHashes expected = {{"a.py", sha256_hex("a = 2\n")}, {"b.py", sha256_hex("b = 2\n")}};
  EXPECT_EQ(recorded(out), expected);
}

TEST_F(HandEdit, EditedStaleFileIsBlockedUntilForced) {
  put_file(out / "gone/stale.py", "s = 1  # mine\n");
  put_file(out / "a.py", "a = 1\n");
  Outcome outcome = write_ok(out, v2);
  EXPECT_THAT(outcome.blocked, ElementsAre("gone/stale.py"));
  EXPECT_EQ(file_text(out / "a.py"), "a = 1\n");
  outcome = write_ok(out, v2, {.force = true});
  EXPECT_THAT(outcome.deleted, ElementsAre("gone/stale.py"));
  EXPECT_FALSE(fs::exists(out / "gone"));
}

TEST_F(HandEdit, EditMatchingTheNewTextIsUnchanged) {
  put_file(out / "a.py", "a = 2\n");
  const Outcome outcome = write_ok(out, v2);
  EXPECT_THAT(outcome.unchanged, ElementsAre("a.py"));
  EXPECT_EQ(recorded(out).at("a.py"), sha256_hex("a = 2\n"));
}

TEST_F(HandEdit, FileDeletedByHandIsWrittenAgain) {
  fs::remove(out / "a.py");
  const Outcome outcome = write_ok(out, v2);
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("a.py", "b.py"));
}

TEST(WriterTransaction, DryRunTouchesNothing) {
  ScratchDir tmp;
  const fs::path out = tmp / "not/yet";
  Outcome outcome = write_ok(out, kFirst, {.dry_run = true});
  EXPECT_EQ(outcome.written.size(), 4u);
  EXPECT_FALSE(fs::exists(tmp / "not"));

  write_ok(out, {{"a.py", "1\n"}, {"b.py", "1\n"}});
  put_file(out / "a.py", "mine\n");
  const auto before = tree(out);
  const std::string manifest = manifest_of(out);
  const std::string marker = (tmp / "hook-ran").string();
  outcome = write_ok(out, {{"a.py", "2\n"}, {"c.py", "2\n"}},
                     {.dry_run = true, .hook = PostEmitHook{{"touch", marker}, tmp.path()}});
  EXPECT_THAT(outcome.blocked, ElementsAre("a.py"));
  EXPECT_THAT(outcome.written, ElementsAre("c.py"));
  EXPECT_THAT(outcome.deleted, ElementsAre("b.py"));
  EXPECT_EQ(tree(out), before);
  EXPECT_EQ(manifest_of(out), manifest);
  EXPECT_EQ(file_text(out / "a.py"), "mine\n");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(WriterTransaction, StaleFilesAreDeletedAndEmptiedDirectoriesPruned) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, {{"a/b/c.py", "c"}, {"a/x.py", "x"}, {"d/e/f.py", "f"}, {"top.py", "t"}});
  put_file(out / "d/notes.txt", "user file, never recorded");
  Outcome outcome = write_ok(out, {{"a/x.py", "x"}, {"top.py", "t"}});
  EXPECT_THAT(outcome.deleted, ElementsAre("a/b/c.py", "d/e/f.py"));
  EXPECT_THAT(outcome.unchanged, ElementsAre("a/x.py", "top.py"));
  EXPECT_THAT(tree(out), ElementsAre(".quillmere-manifest.json", ".quillmere-manifest.json.lock",
                                     "a/", "a/x.py", "d/", "d/notes.txt", "top.py"));
  // Everything gone: the output directory itself stays.
  outcome = write_ok(out, {});
  EXPECT_THAT(outcome.deleted, ElementsAre("a/x.py", "top.py"));
  EXPECT_THAT(tree(out), ElementsAre(".quillmere-manifest.json", ".quillmere-manifest.json.lock",
                                     "d/", "d/notes.txt"));
  EXPECT_TRUE(manifest_of(out).ends_with("\n  \"files\": []\n}"));
  // A recorded file already removed by hand is dropped without a trace.
  write_ok(out, {{"k.py", "k"}});
  fs::remove(out / "k.py");
  outcome = write_ok(out, {});
  EXPECT_EQ(outcome, Outcome{});
  EXPECT_THAT(recorded(out), IsEmpty());
}

TEST(WriterTransaction, UntrackedFilesAreRefused) {
  ScratchDir tmp;
  put_file(tmp / "same.py", "same\n");
  put_file(tmp / "other.py", "theirs\n");
  const std::vector<GeneratedFile> files = {{"same.py", "same\n"}, {"other.py", "ours\n"},
                                            {"new.py", "new\n"}};
  Outcome outcome = write_ok(tmp.path(), files);
  EXPECT_THAT(outcome.blocked, ElementsAre("other.py"));
  EXPECT_THAT(outcome.unchanged, ElementsAre("same.py"));
  EXPECT_THAT(outcome.written, ElementsAre("new.py"));
  EXPECT_FALSE(fs::exists(tmp / "new.py"));
  EXPECT_FALSE(fs::exists(tmp / ".quillmere-manifest.json"));
  EXPECT_TRUE(fs::exists(tmp / ".quillmere-manifest.json.lock"));
  // An unparsable manifest protects nothing: the files count as untracked.
  put_file(tmp / ".quillmere-manifest.json", "{not json");
  outcome = write_ok(tmp.path(), files);
  EXPECT_THAT(outcome.blocked, ElementsAre("other.py"));
}

// Things that exist at a path but cannot be read as a file count as differing
// from every hash: blocked without force, never silently treated as absent.
TEST(WriterTransaction, UnreadableFilesAreBlocked) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& at, const fs::path& elsewhere);
  };
  const Case cases[] = {
      {"directory", [](const fs::path& at, const fs::path&) { put_file(at / "inner.txt", "x"); }},
      {"fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"symlink", [](const fs::path& at, const fs::path& elsewhere) {
         put_file(elsewhere, "a = 1\n");
         fs::create_symlink(elsewhere, at);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    write_ok(out, {{"a.py", "a = 1\n"}, {"stale.py", "s\n"}});
    for (const char* path : {"a.py", "stale.py"}) {
      fs::remove(out / path);
      c.make(out / path, tmp / (std::string(path) + ".elsewhere"));
    }
    const Outcome outcome = write_ok(out, {{"a.py", "a = 2\n"}});
    EXPECT_THAT(outcome.blocked, ElementsAre("a.py", "stale.py"));
    EXPECT_THAT(outcome.written, IsEmpty());
  }
}

TEST(WriterTransaction, ForcedWriteOverADirectoryFailsAndKeepsTheManifestTrue) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, {{"a.py", "a = 1\n"}, {"b.py", "b = 1\n"}, {"c.py", "c = 1\n"}});
  fs::remove(out / "b.py");
  put_file(out / "b.py/inner.txt", "x");
  auto result = write(out, {{"a.py", "a = 2\n"}, {"b.py", "b = 2\n"}, {"c.py", "c = 2\n"}},
                      {.force = true});
  ASSERT_FALSE(result);
  const auto* io = result.error().get_if<CoreError::Io>();
  ASSERT_NE(io, nullptr) << result.error().display();
  EXPECT_EQ(io->path, (out / "b.py").string());
  EXPECT_EQ(file_text(out / "a.py"), "a = 2\n");
  EXPECT_EQ(file_text(out / "c.py"), "c = 1\n");
  // The manifest follows what the failed call did: a.py is recorded as
  // written, c.py keeps its old entry.
  const FileHashes after = recorded(out);
  EXPECT_EQ(after.at("a.py"), sha256_hex("a = 2\n"));
  EXPECT_EQ(after.at("c.py"), sha256_hex("c = 1\n"));
  // So once the obstacle is gone the next run goes through without a block.
  fs::remove_all(out / "b.py");
  const Outcome outcome = write_ok(out, {{"a.py", "a = 3\n"}, {"b.py", "b = 3\n"}, {"c.py", "c = 3\n"}});
  EXPECT_THAT(outcome.blocked, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("a.py", "b.py", "c.py"));
}

// Where no file can exist there is nothing to have been edited by hand: such
// a generated path is not blocked but refused, forced or not and in a dry
// run too, with the I/O error that names it, before anything is written.
// A recorded path of that kind counts as gone.
TEST(WriterTransaction, PathsWhereNothingCanExistAreRefusedBeforeWriting) {
  const std::string huge(300, 'x');
  const std::string long_stem(250, 'y');  // fits; its temporary sibling does not
  struct Case {
    const char* name;
    std::string path;
    std::string at;  // the name the error gives, below the output directory
    int error;
  };
  const Case cases[] = {
      {"directory name too long", "pkg/" + huge + "/m.py", "pkg/" + huge, ENAMETOOLONG},
      {"file name too long", "pkg/" + huge + ".py", "pkg/" + huge + ".py", ENAMETOOLONG},
      {"temporary name too long", "pkg/" + long_stem + ".py",
       "pkg/" + long_stem + ".quillmere-tmp", ENAMETOOLONG},
      {"a file where a directory must be", "pkg/models/pet.py", "pkg/models", ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    write_ok(out, {{"a.py", "a = 1\n"}, {"pkg/models", "not a directory\n"}});
    const auto before = tree(out);
    const std::string manifest = manifest_of(out);
    const std::vector<GeneratedFile> files = {
        {"a.py", "a = 2\n"}, {"pkg/models", "not a directory\n"}, {c.path, "x\n"}};
    const std::string expected = CoreError::io_errno((out / c.at).string(), c.error).display();
    for (const WriteOptions& options :
         {WriteOptions{}, WriteOptions{.force = true}, WriteOptions{.dry_run = true}}) {
      auto result = write(out, files, options);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().display(), expected);
      EXPECT_EQ(result.error().exit_code(), 3);
      EXPECT_EQ(tree(out), before);
      EXPECT_EQ(manifest_of(out), manifest);
      EXPECT_EQ(file_text(out / "a.py"), "a = 1\n");
    }
    // A dry run into a directory that does not exist yet says the same.
    if (c.error == ENAMETOOLONG) {
      auto result = write(tmp / "absent", files, {.dry_run = true});
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().display(),
                CoreError::io_errno((tmp / "absent" / c.at).string(), c.error).display());
    }
  }

  ScratchDir tmp;
  const fs::path out = tmp / "out";
  put_file(out / "pkg/models", "a file of the user's\n");
  put_file(out / ".quillmere-manifest.json",
           manifest_text({{"pkg/" + huge, sha256_hex("x")}, {"pkg/models/old.py", sha256_hex("x")}},
                         kSource, kTime, Language::Python));
  const Outcome outcome = write_ok(out, {{"a.py", "a\n"}});
  EXPECT_EQ(outcome, (Outcome{{"a.py"}, {}, {}, {}, {}}));
  EXPECT_EQ(recorded(out), (FileHashes{{"a.py", sha256_hex("a\n")}}));
}

// An output directory that cannot be made fails a dry run with the very
// error the write meets, which is what creating the directories gives, and
// neither call makes anything.
TEST(WriterTransaction, OutputDirectoryThatCannotBeMadeFailsADryRunToo) {
  ScratchDir tmp;
  put_file(tmp / "file", "mine\n");
  fs::create_symlink("file", tmp / "to-file");
  fs::create_symlink("nowhere", tmp / "dangling");
  fs::create_symlink("loop2", tmp / "loop");
  fs::create_symlink("loop", tmp / "loop2");
  const std::string huge(300, 'x');
  struct Case {
    std::string out;  // below the scratch directory
    int error;
  };
  const Case cases[] = {
      {"file", ENOTDIR},          {"file/", EEXIST},          {"file/sub", ENOTDIR},
      {"file/a/b", ENOTDIR},      {"file/..", ENOTDIR},       {"to-file", ENOTDIR},
      {"to-file/sub", ENOTDIR},   {"dangling", EEXIST},       {"dangling/sub", EEXIST},
      {"loop", ELOOP},            {"loop/sub", ELOOP},        {huge, ENAMETOOLONG},
      {huge + "/sub", ENAMETOOLONG},
  };
  // No directory stands in the scratch directory, so anything made would
  // show among its names (tree() would stop at the loop).
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out.substr(0, 20));
    const fs::path out = tmp.path().string() + "/" + c.out;
    const std::string expected = CoreError::io_errno(out.string(), c.error).display();
    std::error_code ec;
    EXPECT_FALSE(fs::create_directories(out, ec));
    EXPECT_EQ(CoreError::io_errno(out.string(), ec.value()).display(), expected);
    for (const WriteOptions& options :
         {WriteOptions{}, WriteOptions{.force = true}, WriteOptions{.dry_run = true},
          WriteOptions{.force = true, .dry_run = true}}) {
      auto result = write(out, kFirst, options);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().display(), expected);
      EXPECT_EQ(result.error().exit_code(), 3);
    }
    EXPECT_EQ(names(), before);
  }
  EXPECT_EQ(file_text(tmp / "file"), "mine\n");
}

// A client of the other language would be deleted file by file as no longer
// generated: refused, in a dry run too, unless forced.  The manifest's
// language is what counts, in either of its written forms; a manifest that
// cannot be read protects by blocking instead, and deletes nothing.
TEST(WriterTransaction, OtherLanguagesClientIsNotReplacedUnlessForced) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, {{"pets/__init__.py", "\n"}, {"pets/a.py", "a\n"}});
  const std::vector<GeneratedFile> ts = {{"src/index.ts", "export {};\n"}};
  const auto before = tree(out);
  const std::string manifest = manifest_of(out);
  const std::string expected =
      "invalid configuration: output directory " + out.string() +
      " holds a python client; refusing to write a typescript client there, which would delete "
      "its python files (use --force to replace it)";
  for (const bool dry_run : {false, true}) {
    auto result = write(out, ts, {.dry_run = dry_run, .language = Language::Typescript});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), expected);
    EXPECT_EQ(result.error().exit_code(), 2);
    EXPECT_EQ(tree(out), before);
    EXPECT_EQ(manifest_of(out), manifest);
  }
  EXPECT_EQ(check_output_language(out, Language::Typescript, false).error().display(), expected);
  EXPECT_TRUE(check_output_language(out, Language::Python, false).has_value());
  EXPECT_TRUE(check_output_language(tmp / "absent", Language::Typescript, false).has_value());

  // The other way round, with the language written as an object.
  ScratchDir other;
  put_file(other / ".quillmere-manifest.json",
           "{\"schema_version\": 1, \"quillmere_version\": \"0\", \"generated_at\": "
           "\"2025-01-31T08:05:09Z\", \"source\": [\"s\", \"c\"], \"language\": {\"typescript\": "
           "null}, \"files\": []}");
  auto result = write(other.path(), {{"a.py", "a\n"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "invalid configuration: output directory " + other.path().string() +
                " holds a typescript client; refusing to write a python client there, which "
                "would delete its typescript files (use --force to replace it)");

  // Forced, the Python files go and the manifest records TypeScript.
  Outcome outcome = write_ok(out, ts, {.force = true, .language = Language::Typescript});
  EXPECT_THAT(outcome.deleted, ElementsAre("pets/__init__.py", "pets/a.py"));
  EXPECT_THAT(outcome.written, ElementsAre("src/index.ts"));
  EXPECT_NE(manifest_of(out).find("\"language\": \"typescript\""), std::string::npos);

  // An unreadable manifest: no refusal, nothing deleted.
  write_ok(out, {{"pets/a.py", "a\n"}}, {.force = true});
  put_file(out / ".quillmere-manifest.json", "{not json");
  outcome = write_ok(out, ts, {.language = Language::Typescript});
  EXPECT_THAT(outcome.deleted, IsEmpty());
  EXPECT_THAT(outcome.written, ElementsAre("src/index.ts"));
  EXPECT_EQ(file_text(out / "pets/a.py"), "a\n");
}

// Two generated files with one path are the generator's fault: refused
// before anything is touched, in a dry run too, never one silently lost.
TEST(WriterTransaction, ARepeatedPathIsRefusedBeforeWriting) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run);
    auto result = write(out, {{"tests/__init__.py", "first\n"}, {"b.py", "b\n"}, {"tests/__init__.py", ""}},
                        {.dry_run = dry_run});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(),
              "internal error: two generated files have the path \"tests/__init__.py\"; nothing was "
              "written");
    EXPECT_EQ(result.error().exit_code(), 1);
    EXPECT_FALSE(fs::exists(out));
  }
  // The same contents twice are refused alike.
  EXPECT_FALSE(write(out, {{"a.py", "a\n"}, {"a.py", "a\n"}}));
  EXPECT_FALSE(fs::exists(out));
}

TEST(WriterTransaction, TemporarySiblingIsReusedAndCleared) {
  ScratchDir tmp;
  put_file(tmp / "pkg/pet.quillmere-tmp", "left over from a crash");
  write_ok(tmp.path(), {{"pkg/pet.py", "pet\n"}});
  EXPECT_EQ(file_text(tmp / "pkg/pet.py"), "pet\n");
  EXPECT_FALSE(fs::exists(tmp / "pkg/pet.quillmere-tmp"));
}

// A generated path that could leave the output directory stops the call
// before anything, even the output directory, is created.
TEST(WriterContainment, BadGeneratedPathsAreRefusedBeforeWriting) {
  const std::string cases[] = {"../x",   "/etc/x", "a//b", "a\\b", "",     ".",
                               "a/./b",  "a/..",   "x/",   "..",   std::string("a\0b", 3)};
  for (const std::string& bad : cases) {
    SCOPED_TRACE(debug_string(bad));
    ScratchDir tmp;
    const fs::path out = tmp / "out";
    auto result = write(out, {{"ok.py", "ok"}, {bad, "evil"}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(),
              "refusing to write generated path " + debug_string(bad) +
                  ": it must be a relative path inside the output directory");
    EXPECT_EQ(result.error().exit_code(), 1);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(tmp / "x"));
    EXPECT_FALSE(write(out, {{bad, "evil"}}, {.dry_run = true}));
  }
}

// Old-manifest entries that point outside the directory are never deleted,
// even when the file there matches the recorded hash; each gives a warning.
TEST(WriterContainment, BadManifestEntriesAreLeftAlone) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  put_file(tmp / "victim.txt", "precious\n");
  put_file(tmp / "abs.txt", "precious\n");
  put_file(out / "a/b.txt", "inside\n");
  const std::string h = sha256_hex("precious\n");
  const std::string manifest = manifest_text(
      {{"../victim.txt", h}, {(tmp / "abs.txt").string(), h}, {"a//b.txt", sha256_hex("inside\n")}},
      kSource, kTime, Language::Python);
  put_file(out / ".quillmere-manifest.json", manifest);
  const Outcome outcome = write_ok(out, {{"new.py", "n"}});
  EXPECT_THAT(outcome.deleted, IsEmpty());
  EXPECT_THAT(outcome.warnings,
              ElementsAre("manifest entry \"../victim.txt\" is not a relative path inside the "
                          "output directory; left alone",
                          outside_entry_warning((tmp / "abs.txt").string()),
                          outside_entry_warning("a//b.txt")));
  EXPECT_EQ(file_text(tmp / "victim.txt"), "precious\n");
  EXPECT_EQ(file_text(tmp / "abs.txt"), "precious\n");
  EXPECT_EQ(file_text(out / "a/b.txt"), "inside\n");
  EXPECT_EQ(recorded(out), (FileHashes{{"new.py", sha256_hex("n")}}));
}

// The manifest and its lock file belong to the writer: a generated file may
// not replace them, and a manifest entry naming them (the lock file is empty,
// so its hash is easy to record) never deletes them.
TEST(WriterContainment, ManifestAndLockFileAreReserved) {
  for (const std::string name : {".quillmere-manifest.json", ".quillmere-manifest.json.lock",
                                  ".quillmere-manifest.json.pending"}) {
    ScratchDir tmp;
    auto result = write(tmp / "out", {{name, "x"}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "refusing to write generated path " + debug_string(name) +
                                            ": the writer keeps its manifest and lock there");
    EXPECT_FALSE(fs::exists(tmp / "out"));
  }
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  write_ok(out, {{"a.py", "a"}});
  ASSERT_TRUE(fs::exists(out / ".quillmere-manifest.json.lock"));
  put_file(out / ".quillmere-manifest.json",
           manifest_text({{".quillmere-manifest.json.lock", sha256_hex("")}, {"a.py", sha256_hex("a")}},
                         kSource, kTime, Language::Python));
  const Outcome outcome = write_ok(out, {{"a.py", "a"}});
  EXPECT_THAT(outcome.deleted, IsEmpty());
  EXPECT_THAT(outcome.warnings,
              ElementsAre("manifest entry \".quillmere-manifest.json.lock\" names the writer's own "
                          "manifest or lock file; left alone"));
  EXPECT_TRUE(fs::exists(out / ".quillmere-manifest.json.lock"));
  EXPECT_EQ(recorded(out), (FileHashes{{"a.py", sha256_hex("a")}}));
}

// A symbolic link inside the output directory that points out of it is
// never followed, for reading, writing or deleting.
TEST(WriterContainment, SymlinksOutOfTheDirectoryAreNotFollowed) {
  ScratchDir tmp;
  const fs::path out = tmp / "out";
  const fs::path outside = tmp / "outside";
  put_file(outside / "old.py", "old\n");
  put_file(outside / "target.py", "t\n");
  write_ok(out, {{"link/old.py", "old\n"}, {"final.py", "t\n"}});
  fs::remove_all(out / "link");
  fs::create_symlink(outside, out / "link");
  fs::remove(out / "final.py");
  fs::create_symlink(outside / "target.py", out / "final.py");

  // Without force both count as unreadable: the stale link/old.py and the
  // generated link/new.py and final.py are blocked.
  Outcome outcome = write_ok(out, {{"link/new.py", "new\n"}, {"final.py", "mine\n"}});
  EXPECT_THAT(outcome.blocked, ElementsAre("final.py", "link/new.py", "link/old.py"));

  // With force, writing through the link fails and nothing lands outside.
  auto result = write(out, {{"link/new.py", "new\n"}}, {.force = true});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "I/O error at " + (out / "link").string() + ": refusing to follow a symbolic link");
  EXPECT_FALSE(fs::exists(outside / "new.py"));
  EXPECT_EQ(file_text(outside / "old.py"), "old\n");

  // A link at the file itself is replaced, its target left alone; deleting
  // the stale file through the linked directory then fails.
  result = write(out, {{"final.py", "mine\n"}}, {.force = true});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "I/O error at " + (out / "link").string() + ": refusing to follow a symbolic link");
  EXPECT_FALSE(fs::is_symlink(out / "final.py"));
  EXPECT_EQ(file_text(out / "final.py"), "mine\n");
  EXPECT_EQ(file_text(outside / "target.py"), "t\n");
  EXPECT_EQ(file_text(outside / "old.py"), "old\n");
  EXPECT_EQ(recorded(out).at("final.py"), sha256_hex("mine\n"));
}

TEST(WriterLock, WaitsForAHolderThatLetsGo) {
  ScratchDir tmp;
  const int fd = ::open((tmp / ".quillmere-manifest.json.lock").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ::close(fd);
  });
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = write_ok(tmp.path(), {{"a.py", "a"}});
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  EXPECT_THAT(outcome.written, ElementsAre("a.py"));
  EXPECT_GE(waited, std::chrono::milliseconds(650));
  EXPECT_EQ(file_text(tmp / "a.py"), "a");
}

// Users wait 30 s for a lock, an attempt every 100 ms; the test waits a
// fraction of that, through the same loop.
TEST(WriterLock, GivesUpAfterTheWaitLimit) {
  EXPECT_EQ(LockWait{}.limit, std::chrono::seconds(30));
  EXPECT_EQ(LockWait{}.pause, std::chrono::milliseconds(100));
  EXPECT_EQ(lock_timeout_message("out/.quillmere-manifest.json.lock", LockWait{}.limit),
            "timed out after 30s waiting for the lock at out/.quillmere-manifest.json.lock");

  ScratchDir tmp;
  const fs::path lock = tmp / ".quillmere-manifest.json.lock";
  const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  WriteOptions options;
  options.lock_wait = {std::chrono::milliseconds(300), std::chrono::milliseconds(10)};
  const auto start = std::chrono::steady_clock::now();
  auto result = write(tmp.path(), {{"a.py", "a"}}, options);
  const auto waited = std::chrono::steady_clock::now() - start;
  ::close(fd);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "timed out after 300ms waiting for the lock at " + lock.string());
  EXPECT_EQ(result.error().exit_code(), 1);
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));  // far below the 30 s users wait
  EXPECT_FALSE(fs::exists(tmp / "a.py"));
}

}  // namespace
}  // namespace quillmere::writer_test
