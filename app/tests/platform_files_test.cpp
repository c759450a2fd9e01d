// The file primitives: whole-file reads and atomic replacement, with what
// each kind of temporary sibling leaves behind after a failure.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/scratch_dir.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) out.insert(entry.path().filename().string());
  return out;
}

std::string contents(const fs::path& path) {
  auto bytes = files::read_file(path);
  return bytes ? *bytes : "<unreadable>";
}

TEST(Files, ReadFileReadsEveryByteOrSaysWhy) {
  ScratchDir tmp;
  // Larger than one read, with NUL bytes inside.
  std::string big(200'000, 'x');
  big[70'000] = '\0';
  std::ofstream(tmp / "big", std::ios::binary) << big;
  auto read = files::read_file(tmp / "big");
  ASSERT_TRUE(read);
  EXPECT_TRUE(*read == big);

  auto missing = files::read_file(tmp / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  auto directory = files::read_file(tmp.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().code, EISDIR);
}

TEST(Files, ReplaceWritesThroughATemporarySibling) {
  ScratchDir tmp;
  const files::UniqueFd dir(::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dir.valid());
  std::ofstream(tmp / "a.toml") << "old";

  ASSERT_TRUE(files::replace_file_at(dir.get(), "a.toml", "new", files::UniqueTemp{}, 0640));
  EXPECT_EQ(contents(tmp / "a.toml"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "a.toml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_TRUE(files::replace_file_at(dir.get(), "b.py", "b", files::FixedTemp{"b.quillmere-tmp"}));
  EXPECT_EQ(contents(tmp / "b.py"), "b");
  EXPECT_EQ(entries(tmp.path()), (std::set<std::string>{"a.toml", "b.py"}));

  // The rename fails (a directory stands at the target).  A unique
  // temporary file is removed; a fixed one stays for the next write to reuse.
  fs::create_directories(tmp / "c/inside");
  auto unique = files::replace_file_at(dir.get(), "c", "c", files::UniqueTemp{});
  ASSERT_FALSE(unique);
  EXPECT_EQ(unique.error().step, files::ReplaceStep::Rename);
  EXPECT_EQ(entries(tmp.path()), (std::set<std::string>{"a.toml", "b.py", "c"}));
  auto fixed = files::replace_file_at(dir.get(), "c", "c", files::FixedTemp{"c.quillmere-tmp"});
  ASSERT_FALSE(fixed);
  EXPECT_EQ(fixed.error().step, files::ReplaceStep::Rename);
  EXPECT_EQ(fixed.error().temp_name, "c.quillmere-tmp");
  EXPECT_EQ(contents(tmp / "c.quillmere-tmp"), "c");

  // A link at a fixed temporary name is never followed.
  fs::create_symlink(tmp / "elsewhere", tmp / "d.quillmere-tmp");
  auto linked = files::replace_file_at(dir.get(), "d", "d", files::FixedTemp{"d.quillmere-tmp"});
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().step, files::ReplaceStep::Temp);
  EXPECT_EQ(linked.error().code, ELOOP);
  EXPECT_FALSE(fs::exists(tmp / "elsewhere"));
}

TEST(Files, FlushesFilesDirectoriesAndFileSystems) {
  ScratchDir tmp;
  const files::UniqueFd dir(::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(dir.valid());
  std::ofstream(tmp / "a") << "a";
  EXPECT_TRUE(files::sync_file_at(dir.get(), "a"));
  EXPECT_TRUE(files::sync_directory(dir.get()));
#ifdef __linux__
  EXPECT_TRUE(files::sync_file_system(dir.get()));
#endif
  // A link is never opened to be flushed.
  fs::create_symlink(tmp / "a", tmp / "link");
  auto linked = files::sync_file_at(dir.get(), "link");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().code, ELOOP);
  auto missing = files::sync_file_at(dir.get(), "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

}  // namespace
}  // namespace quillmere
