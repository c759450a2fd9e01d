// The manifest's text and reading, the timestamp text, temporary names and
// the atomic write, each through its own interface.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

#include "writer/output_dir.h"
#include "writer/pending.h"
#include "writer/relative_path.h"
#include "writer_test_support.h"

namespace quillmere::writer_test {
namespace {

// These are two distinct 64-character hash texts, so a test can tell which of two hashes a path
// ended up with.
const std::string kH1(64, 'a');
const std::string kH2(64, 'b');

// A manifest text with the given `language` and `files` member texts.
std::string manifest_with(const std::string& language, const std::string& files,
                          const std::string& extra = "") {
  // Members come in a fixed order. `language` and `files` are spliced in as raw JSON text, and
  // `extra` lands after files but before the closing brace, which lets a case add a duplicate
  // member. For example, manifest_with(R"("python")", "[]") ends with "language": "python",
  // "files": []}.
  return R"({"schema_version": 1, "quillmere_version": "0.1.0-rc.6",)"
         R"( "generated_at": "2025-01-31T08:05:09Z",)"
         R"( "source": {"spec_sha256": "s", "config_sha256": "c"}, "language": )" +
         language + R"(, "files": )" + files + extra + "}";
}

// Each case must read as nothing at all, never as a partial list. Rejected cases include text
// after the document, an unknown or wrongly cased language, a language object naming two
// languages, a duplicate "language" member, a missing language or source hash, a date that is not
// a timestamp, and schema versions that are negative, 2^32 or fractional. Also rejected are
// malformed file entries, a lone surrogate escape, a raw tab inside a string and nesting 200
// levels deep.
TEST(WriterManifest, ReadingInvalidManifestsGivesNothing) {
  const std::string file = R"([{"path": "a.py", "sha256": "h"}])";
  const std::string cases[] = {
      "",
      "not json",
      manifest_with(R"("python")", file) + " x",
      manifest_with(R"("java")", file),
      manifest_with(R"("Python")", file),
      manifest_with(R"({"python": 1})", file),
      manifest_with(R"({"python": null, "typescript": null})", file),
      manifest_with(R"("python")", "{}"),
      manifest_with(R"("python")", R"([{"path": "a.py"}])"),
      manifest_with(R"("python")", R"([{"path": 1, "sha256": "h"}])"),
      manifest_with(R"("python")", R"([["a.py"]])"),
      manifest_with(R"("python")", R"([["a.py", "h", "x"]])"),
      manifest_with(R"("python")", file, R"(, "language": "python")"),
      R"({"schema_version": 1, "quillmere_version": "v", "generated_at": "2025-01-31T08:05:09Z",)"
      R"( "source": {"spec_sha256": "s", "config_sha256": "c"}, "files": []})",
      R"({"schema_version": 1, "quillmere_version": "v", "generated_at": "yesterday",)"
      R"( "source": {"spec_sha256": "s", "config_sha256": "c"}, "language": "python", "files": []})",
      R"({"schema_version": -1, "quillmere_version": "v", "generated_at": "2025-01-31T08:05:09Z",)"
      R"( "source": ["s", "c"], "language": "python", "files": []})",
      R"({"schema_version": 4294967296, "quillmere_version": "v", "generated_at": "2025-01-31T08:05:09Z",)"
      R"( "source": ["s", "c"], "language": "python", "files": []})",
      R"({"schema_version": 1.0, "quillmere_version": "v", "generated_at": "2025-01-31T08:05:09Z",)"
      R"( "source": ["s", "c"], "language": "python", "files": []})",
      R"({"schema_version": 1, "quillmere_version": "v", "generated_at": "2025-01-31T08:05:09Z",)"
      R"( "source": {"spec_sha256": "s"}, "language": "python", "files": []})",
      manifest_with(R"("python")", R"([{"path": "a\ud800.py", "sha256": "h"}])"),
      manifest_with(R"("python")", "[\"a\tb\"]"),
      std::string(200, '[') + std::string(200, ']'),
  };
  // The trace names the offending text when one case fails.
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_manifest(text).has_value());
  }
}

// These manifests come from other writers but are well formed. Unknown members at any level are
// ignored and member order is free. A language may be a one-key object with a null value. A leap
// second with a long fraction and an offset is accepted. The whole manifest may be a positional
// array with lowercase "t" and "z". Surrounding whitespace is allowed. Hash texts are not checked
// for length.
TEST(WriterManifest, ReadingAcceptsForeignButWellFormedManifests) {
  struct Case {
    std::string text;
    FileHashes expected;
  };
  const Case cases[] = {
      {manifest_with(R"("python")", "[]"), {}},
      {R"({"files": [{"sha256": ")" + kH1 + R"(", "path": "a.py", "note": 1}], "extra": [1, {}],)"
       R"( "language": {"typescript": null}, "source": {"config_sha256": "c", "spec_sha256": "other", "x": 2},)"
       R"( "generated_at": "2024-02-29T23:59:60.123456789123+05:30", "quillmere_version": "9",)"
       R"( "schema_version": 7, "extra2": null})",
       {{"a.py", kH1}}},
      {manifest_with(R"("python")",
                     R"([{"path": "a.py", "sha256": ")" + kH1 + R"("}, ["a.py", ")" + kH2 +
                         R"("], ["b\u00e9\"\\.py", "h"]])"),
       {{"a.py", kH2}, {"b\xC3\xA9\"\\.py", "h"}}},
      {R"([4294967295, "v", "2025-01-31t08:05:09z", ["s", "c"], "typescript", []])", {}},
      {" \r\n\t" + manifest_with(R"("python")", "[]") + " \n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_manifest(c.text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(WriterManifest, TextEscapesPathsAndReadsBack) {
  const FileHashes files = {{"q\"uote\\.py", kH1}, {"tab\there.py", kH2},
                            {"ctl\x01\x7f.py", kH1}, {"caf\xC3\xA9/\xCF\x80.py", kH2}};
  const std::string text = manifest_text(files, kSource, kTime, Language::Python);
  EXPECT_NE(text.find(R"("path": "q\"uote\\.py")"), std::string::npos);
  EXPECT_NE(text.find(R"("path": "tab\there.py")"), std::string::npos);
  EXPECT_NE(text.find("\"path\": \"ctl\\u0001\x7f.py\""), std::string::npos);
  EXPECT_NE(text.find("\"path\": \"caf\xC3\xA9/\xCF\x80.py\""), std::string::npos);
  EXPECT_EQ(parse_manifest(text), files);
  const std::string empty = manifest_text({}, kSource, kTime, Language::Typescript);
  // An empty list is still written as "files": [] on the last member line, after the language
  // line, with two-space indentation.
  EXPECT_TRUE(empty.ends_with("  \"language\": \"typescript\",\n  \"files\": []\n}"));
  EXPECT_EQ(parse_manifest(empty), FileHashes{});
}

// The pending record reads back as written, several hashes of a path
// included; a record cut short or otherwise damaged counts for nothing, and
// entries that name no plain relative path are dropped.
TEST(WriterPending, TextReadsBackAndDamagedRecordsCountForNothing) {
  // One path can be pending with several hashes. The text repeats that path in one object per
  // hash, in the order the hashes are stored.
  const PendingHashes pending = {{"a.py", {kH1, kH2}}, {"dir/q\"uote.py", {kH2}}};
  const std::string text = pending_text(pending);
  EXPECT_EQ(text,
            "{\n  \"files\": [\n"
            "    {\"path\": \"a.py\", \"sha256\": \"" + kH1 + "\"},\n"
            "    {\"path\": \"a.py\", \"sha256\": \"" + kH2 + "\"},\n"
            "    {\"path\": \"dir/q\\\"uote.py\", \"sha256\": \"" + kH2 + "\"}\n  ]\n}\n");
  EXPECT_EQ(parse_pending(text), pending);
  EXPECT_EQ(parse_pending(pending_text({})), PendingHashes{});
  // is_pending is true only for a recorded path together with one of that path's exact hashes.
  EXPECT_TRUE(is_pending(pending, "a.py", kH2));
  EXPECT_FALSE(is_pending(pending, "a.py", std::string(64, 'c')));
  EXPECT_FALSE(is_pending(pending, "b.py", kH1));

  // The pending reader is stricter than the manifest reader. An unknown member at the top or in an
  // entry, a duplicate "files" member, an array-form entry, or trailing text makes the whole
  // record nothing. Cutting the record in half makes it nothing as well.
  for (const std::string& bad : {
           text.substr(0, text.size() / 2),
           std::string(""),
           std::string("{}"),
           std::string("{\"files\": []} x"),
           std::string("{\"files\": [], \"files\": []}"),
           std::string("{\"files\": [], \"other\": 1}"),
           std::string("{\"files\": [[\"a.py\", \"h\"]]}"),
           std::string("{\"files\": [{\"path\": \"a.py\"}]}"),
           std::string("{\"files\": [{\"path\": \"a.py\", \"sha256\": 1}]}"),
           std::string("{\"files\": [{\"path\": \"a.py\", \"sha256\": \"h\", \"x\": \"\"}]}"),
       }) {
    EXPECT_EQ(parse_pending(bad), std::nullopt) << bad;
  }
  // Entries whose path is not contained ("../x") or that name the manifest file itself are dropped
  // one by one, while the rest survive. Member order inside an entry is free.
  EXPECT_EQ(parse_pending("{\"files\": [{\"path\": \"../x\", \"sha256\": \"h\"}, "
                          "{\"path\": \".quillmere-manifest.json\", \"sha256\": \"h\"}, "
                          "{\"sha256\": \"h\", \"path\": \"ok.py\"}]}"),
            (PendingHashes{{"ok.py", {"h"}}}));
}

// Each Timestamp here is whole seconds since the epoch plus nanoseconds. The fraction is printed
// with trailing zeros trimmed and left out when zero: 250'000'000 gives ".25" and 100 gives
// ".0000001". A negative second with a positive fraction counts forward, so {-1, 999'999'999} is
// one nanosecond before the epoch.
TEST(WriterTimestamp, TextAndParsing) {
  struct Case {
    Timestamp at;
    const char* text;
  };
  const Case cases[] = {
      {{1738310709, 0}, "2025-01-31T08:05:09Z"},
      {{1738310709, 500'000'000}, "2025-01-31T08:05:09.5Z"},
      {{1738310709, 250'000'000}, "2025-01-31T08:05:09.25Z"},
      {{1738310709, 123'456'700}, "2025-01-31T08:05:09.1234567Z"},
      {{1738310709, 100}, "2025-01-31T08:05:09.0000001Z"},
      {{1738310709, 1}, "2025-01-31T08:05:09.000000001Z"},
      {{0, 0}, "1970-01-01T00:00:00Z"},
      {{951782400, 0}, "2000-02-29T00:00:00Z"},
      {{-1, 999'999'999}, "1969-12-31T23:59:59.999999999Z"},
      {{253402300799, 0}, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rfc3339_text(c.at), c.text);
    EXPECT_EQ(parse_rfc3339(c.text), c.at);
  }
  // An offset is removed to get UTC. 10:05:09+02:00 is 08:05:09Z, and 03:35:09.5 plus 4:30 is
  // 08:05:09.5Z, which is the kTime second.
  EXPECT_EQ(parse_rfc3339("2025-01-31T10:05:09+02:00"), (Timestamp{1738310709, 0}));
  EXPECT_EQ(parse_rfc3339("2025-01-31T03:35:09.5-04:30"), (Timestamp{1738310709, 500'000'000}));
  // Rejected inputs: a date alone, a time without an offset, 29 February of the non-leap 2025,
  // month 13, hour 24, a dot with no digits, trailing text, a space separator, a one-digit month
  // and an offset without a colon.
  for (const char* bad : {"", "yesterday", "2025-01-31", "2025-01-31T08:05:09", "2025-02-29T00:00:00Z",
                          "2025-13-01T00:00:00Z", "2025-01-31T24:00:00Z", "2025-01-31T08:05:09.Z",
                          "2025-01-31T08:05:09Zx", "2025-01-31 08:05:09Z", "2025-1-31T08:05:09Z",
                          "2025-01-31T08:05:09+0200"}) {
    EXPECT_FALSE(parse_rfc3339(bad).has_value()) << bad;
  }
}

// temporary_name replaces the last extension with ".quillmere-tmp", or appends it when there is
// none. "notes." keeps its dot before the suffix, and a leading dot does not start an extension.
// As a result, "pet.py" and "pet.pyi" map to the same temporary name.
TEST(WriterPaths, TemporaryNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"pet.py", "pet.quillmere-tmp"},
      {"pyproject.toml", "pyproject.quillmere-tmp"},
      {"py.typed", "py.quillmere-tmp"},
      {"archive.tar.gz", "archive.tar.quillmere-tmp"},
      {"notes.", "notes.quillmere-tmp"},
      {"LICENSE", "LICENSE.quillmere-tmp"},
      {".gitignore", ".gitignore.quillmere-tmp"},
      {".quillmere-manifest.json", ".quillmere-manifest.quillmere-tmp"},
  };
  for (const auto& [name, tmp] : cases) EXPECT_EQ(temporary_name(name), tmp) << name;
}

// A contained path is non-empty and relative, with no empty, "." or ".." segment, no backslash and
// no NUL. Names that only contain dots, such as "..a", and non-ASCII names pass.
TEST(WriterPaths, ContainedPaths) {
  for (const char* good : {"a", "a/b.py", ".gitignore", "a/.b/c", "..a", "a..", "é/ü.py", "a b/c"}) {
    EXPECT_TRUE(is_contained_path(good)) << good;
  }
  for (const std::string& bad : std::vector<std::string>{"", "/", "/a", "a/", "a//b", ".", "..", "./a", "a/.", "a/../b",
                                "a\\b", "..\\a", std::string("a\0", 2)}) {
    EXPECT_FALSE(is_contained_path(bad)) << debug_string(bad);
  }
}

TEST(WriterAtomicWrite, CreatesParentsAndReplacesWholeFiles) {
  ScratchDir tmp;
  const OutputDir dir = OutputDir::open_existing(tmp.path());
  // Parents a/b/c are created by the write itself. The second write with empty text must replace
  // the file completely, not leave its old bytes.
  ASSERT_TRUE(dir.atomic_write("a/b/c/file.txt", "one"));
  EXPECT_EQ(file_text(tmp / "a/b/c/file.txt"), "one");
  ASSERT_TRUE(dir.atomic_write("a/b/c/file.txt", ""));
  EXPECT_EQ(file_text(tmp / "a/b/c/file.txt"), "");
  // The tree holds just the directories and the file, so no temporary sibling remains after either
  // write.
  EXPECT_EQ(tree(tmp.path()), (std::vector<std::string>{"a/", "a/b/", "a/b/c/", "a/b/c/file.txt"}));
}

TEST(WriterAtomicWrite, FailedRenameLeavesTargetAndTemporarySibling) {
  ScratchDir tmp;
  const OutputDir dir = OutputDir::open_existing(tmp.path());
  put_file(tmp / "target.py/keep.txt", "x");  // a non-empty directory cannot be renamed over
  auto result = dir.atomic_write("target.py", "new");
  ASSERT_FALSE(result);
  // The error is an Io error carrying the full path of the target, not of the temporary.
  EXPECT_EQ(result.error().get_if<CoreError::Io>()->path, (tmp / "target.py").string());
  // The new text stays in the temporary sibling, and the directory in the way keeps its content.
  EXPECT_EQ(file_text(tmp / "target.quillmere-tmp"), "new");
  EXPECT_EQ(file_text(tmp / "target.py/keep.txt"), "x");
}

// write_files replaces many files with shared flushes, yet each file ends as
// if the files had been replaced one at a time, in order.
std::vector<std::string> paths(const std::vector<std::string_view>& done) {
  // The views are copied into strings so they compare directly with string literals and vectors.
  return {done.begin(), done.end()};
}

TEST(WriterWriteFiles, FilesSharingATemporarySiblingEndAsWrittenOneByOne) {
  ScratchDir tmp;
  const OutputDir dir = OutputDir::open_existing(tmp.path());
  // A stale temporary from an earlier run sits at the shared name. It must not survive, because
  // the third write claims that name for itself.
  put_file(tmp / "pkg/pet.quillmere-tmp", "left over from a crash");
  // pet.py and pet.pyi share pkg/pet.quillmere-tmp, which is also the
  // third file's own name.
  const std::vector<FileWrite> writes = {{"pkg/pet.py", "py\n"},
                                         {"pkg/pet.pyi", "pyi\n"},
                                         {"pkg/pet.quillmere-tmp", "odd\n"},
                                         {"pkg/z.py", "z\n"}};
  std::vector<std::string_view> done;
  // The done list gets each path as it is put in place, in the order of `writes`.
  ASSERT_TRUE(dir.write_files(writes, done));
  EXPECT_THAT(paths(done), ::testing::ElementsAre("pkg/pet.py", "pkg/pet.pyi",
                                                  "pkg/pet.quillmere-tmp", "pkg/z.py"));
  EXPECT_EQ(file_text(tmp / "pkg/pet.py"), "py\n");
  EXPECT_EQ(file_text(tmp / "pkg/pet.pyi"), "pyi\n");
  EXPECT_EQ(file_text(tmp / "pkg/pet.quillmere-tmp"), "odd\n");
  EXPECT_EQ(file_text(tmp / "pkg/z.py"), "z\n");
  EXPECT_EQ(tree(tmp.path()), (std::vector<std::string>{"pkg/", "pkg/pet.py", "pkg/pet.pyi",
                                                        "pkg/pet.quillmere-tmp", "pkg/z.py"}));
}

TEST(WriterWriteFiles, MoreDirectoriesThanHeldOpenAtOnce) {
  ScratchDir tmp;
  const OutputDir dir = OutputDir::open_existing(tmp.path());
  std::vector<std::string> names;
  // Making kLimit + 50 directories, each with one file, forces write_files to work past the number
  // of directory handles it keeps open.
  for (std::size_t i = 0; i < DirHandles::kLimit + 50; ++i) {
    names.push_back("d" + std::to_string(i) + "/m.py");
  }
  std::vector<FileWrite> writes;
  for (const std::string& name : names) writes.push_back({name, name});
  std::vector<std::string_view> done;
  ASSERT_TRUE(dir.write_files(writes, done));
  EXPECT_EQ(paths(done), names);
  for (const std::string& name : names) EXPECT_EQ(file_text(tmp / name), name);
  // Each name accounts for exactly two entries, its directory and its file. Any leftover temporary
  // would raise the count.
  EXPECT_EQ(tree(tmp.path()).size(), 2 * names.size());  // no temporary sibling left
}

// The first failure ends the call with that file's error: the files before
// it are in place, the ones after it untouched, with no temporary sibling.
TEST(WriterWriteFiles, FirstFailureStopsAsAOneByOneWriteWould) {
  struct Case {
    const char* name;
    // The obstacle is created before the directory is opened, so it is already in place when
    // write_files runs.
    const char* obstacle;  // a directory with a file inside, or "" for none
    const char* failing;   // the second of three writes
    const char* error_at;  // relative to the directory
    std::vector<std::string> left;
  };
  // In "parent is a file", the error names the blocking file x, not the target. In the last case
  // the blocker is a.py, which the first write has just created. In every case z/z.py is never
  // reached, so neither z/ nor its file appears in the tree.
  const Case cases[] = {
      // The rename over a non-empty directory fails; its sibling stays.
      {"rename", "b.py/keep", "b.py", "b.py",
       {"a.py", "b.py/", "b.py/keep", "b.quillmere-tmp"}},
      // A file stands where a directory is needed.
      {"parent is a file", "x", "x/y.py", "x", {"a.py", "x"}},
      // The first write's own file is in the way of the second.
      {"parent written first", "", "a.py/y.py", "a.py", {"a.py"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir tmp;
    if (*c.obstacle != '\0') put_file(tmp / c.obstacle, "");
    const OutputDir dir = OutputDir::open_existing(tmp.path());
    const std::vector<FileWrite> writes = {{"a.py", "a"}, {c.failing, "f"}, {"z/z.py", "z"}};
    std::vector<std::string_view> done;
    auto result = dir.write_files(writes, done);
    ASSERT_FALSE(result);
    const auto* io = result.error().get_if<CoreError::Io>();
    ASSERT_NE(io, nullptr) << result.error().display();
    EXPECT_EQ(io->path, (tmp / c.error_at).string());
    // Only the write before the failure is reported done.
    EXPECT_THAT(paths(done), ::testing::ElementsAre("a.py"));
    EXPECT_EQ(file_text(tmp / "a.py"), "a");
    EXPECT_EQ(tree(tmp.path()), c.left);
  }
}

// hash_file reports several states. It gives Present with the hash of the contents. It gives
// Missing when the file or any parent directory is absent, even when the opened directory itself
// does not exist. It gives Impossible with `at` naming the regular file that stands where a
// directory is needed, and also for a 300-character name. It gives Unreadable for a directory.
TEST(WriterHashFile, TellsMissingFromUnreadable) {
  ScratchDir tmp;
  const OutputDir dir = OutputDir::open_existing(tmp.path());
  put_file(tmp / "f.txt", "abc");
  put_file(tmp / "d/inner", "");
  put_file(tmp / "plain", "");
  using S = DiskFile::State;
  EXPECT_EQ(dir.hash_file("f.txt").state, S::Present);
  EXPECT_EQ(dir.hash_file("f.txt").sha256, sha256_hex("abc"));
  EXPECT_EQ(dir.hash_file("nope.txt").state, S::Missing);
  EXPECT_EQ(dir.hash_file("no/such/dir.txt").state, S::Missing);
  EXPECT_EQ(dir.hash_file("plain/under-a-file").state, S::Impossible);
  EXPECT_EQ(dir.hash_file("plain/under-a-file").at, "plain");
  EXPECT_EQ(dir.hash_file("d/" + std::string(300, 'n')).state, S::Impossible);
  EXPECT_EQ(dir.hash_file("d").state, S::Unreadable);
  const OutputDir absent = OutputDir::open_existing(tmp / "absent");
  EXPECT_EQ(absent.hash_file("f.txt").state, S::Missing);
}

// A file far larger than the memory the process may take is still hashed:
// it is read through a fixed buffer, never whole.  The child that hashes it
// runs under an address-space limit only a little above what it uses
// already.  (Sanitizers reserve vast address space up front, so the limit
// cannot be applied there.)
TEST(WriterHashFile, LargeFilesAreHashedInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
  // This is 384 MiB, far above the 128 MiB of headroom the child gets below.
  constexpr std::size_t kSize = std::size_t{384} << 20;
  ScratchDir tmp;
  {
    const int fd = ::open((tmp / "big.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kSize)), 0);  // sparse: no disk space taken
    ::close(fd);
  }
  // A sparse file reads back as zeros. Hashing 384 zero-filled chunks of 1 MiB in the parent gives
  // the expected hash without reading the file.
  Sha256Hasher zeros;
  const std::string chunk(std::size_t{1} << 20, '\0');
  for (std::size_t done = 0; done < kSize; done += chunk.size()) zeros.update(chunk);
  const std::string expected = zeros.hex();
  const OutputDir dir = OutputDir::open_existing(tmp.path());

  // Forking confines the address-space limit to the child, so the parent test process is left
  // unaffected.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The first field of /proc/self/statm is the total program size in pages. Zero or a failed
    // read ends the child with code 4.
    long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    if (pages <= 0) ::_exit(4);
    // The limit is the current size plus 128 MiB. For example, 10,000 pages of 4096 bytes give
    // about 39 MiB plus 128 MiB, roughly 167 MiB, which is too little to hold the 384 MiB file
    // whole.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) +
                         (rlim_t{128} << 20);
    const rlimit rl{limit, limit};
    // The child ends only through _exit with a code, so the parent's test framework and atexit
    // handlers never run in it.
    if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(4);
    try {
      const DiskFile disk = dir.hash_file("big.bin");
      ::_exit(disk.state == DiskFile::State::Present && disk.sha256 == expected ? 0 : 1);
    } catch (...) {
      ::_exit(2);  // the allocation of a whole-file read failed
    }
  }
  int status = 0;
  // A child killed by a signal fails WIFEXITED, which is checked before its exit code is read.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong hash, 2: out of memory, 4: limit not set";
#endif
}

}  // namespace
}  // namespace quillmere::writer_test
