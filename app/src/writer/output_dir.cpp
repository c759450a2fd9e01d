#include "writer/output_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "quillmere/core/sha256.h"
#include "writer/relative_path.h"

namespace quillmere {
namespace {

constexpr const char* kSymlinkRefused = "refusing to follow a symbolic link";

// The open directories along a relative path, from the output directory down.
struct Walk {
  std::vector<UniqueFd> dirs;  // dirs[i] is the directory named by parts[0..i]
  int error = 0;               // errno of the failed step, 0 on success
  bool symlink = false;        // the failed component is a symbolic link
  std::size_t failed_at = 0;   // index of the component that failed
};

bool is_symlink_at(int parent, const std::string& name) {
  struct stat st {};
  return ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens parts[0..count) one below the other without following symbolic
// links; with `create`, missing directories are made.
Walk walk_dirs(int root, const std::vector<std::string_view>& parts, std::size_t count,
               bool create) {
  Walk walk;
  int parent = root;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name(parts[i]);
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST) {
        fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    if (fd < 0) {
      walk.error = errno;
      walk.failed_at = i;
      walk.symlink = (walk.error == ELOOP || walk.error == ENOTDIR) && is_symlink_at(parent, name);
      return walk;
    }
    walk.dirs.emplace_back(fd);
    parent = fd;
  }
  return walk;
}

int parent_fd(int root, const Walk& walk) {
  return walk.dirs.empty() ? root : walk.dirs.back().get();
}

// The prefix of `rel` made of its first `count` components.
std::string_view prefix(std::string_view rel, const std::vector<std::string_view>& parts,
                        std::size_t count) {
  std::size_t len = 0;
  for (std::size_t i = 0; i < count; ++i) len += parts[i].size() + (i ? 1 : 0);
  return rel.substr(0, len);
}

bool missing_errno(int e) { return e == ENOENT || e == ENOTDIR; }

}  // namespace

OutputDir OutputDir::open_existing(const std::filesystem::path& dir) {
  OutputDir out;
  out.dir_ = dir;
  const std::string text = dir.empty() ? std::string(".") : dir.string();
  out.fd_ = UniqueFd(::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return out;
}

Result<OutputDir> OutputDir::create(const std::filesystem::path& dir) {
  const std::filesystem::path effective = dir.empty() ? std::filesystem::path(".") : dir;
  std::error_code ec;
  std::filesystem::create_directories(effective, ec);
  if (ec) return CoreError::io_errno(dir.string(), ec.value());
  OutputDir out = open_existing(dir);
  if (!out.fd_.valid()) return CoreError::io_errno(dir.string(), errno);
  return out;
}

std::filesystem::path OutputDir::join(std::string_view rel) const {
  if (dir_.empty()) return std::filesystem::path(rel);
  return dir_ / std::filesystem::path(rel);
}

std::optional<std::string> OutputDir::read_file(std::string_view rel) const {
  if (!fd_.valid() || !is_contained_path(rel)) return std::nullopt;
  const auto parts = path_components(rel);
  const Walk walk = walk_dirs(fd_.get(), parts, parts.size() - 1, false);
  if (walk.error != 0) return std::nullopt;
  const std::string name(parts.back());
  // O_NONBLOCK: a FIFO standing at a generated path must not hang the run.
  UniqueFd fd(::openat(parent_fd(fd_.get(), walk), name.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto bytes = files::read_all(fd.get());
  if (!bytes) return std::nullopt;
  return std::move(bytes).value();
}

DiskFile OutputDir::hash_file(std::string_view rel) const {
  if (!fd_.valid()) return {};
  const auto parts = path_components(rel);
  const Walk walk = walk_dirs(fd_.get(), parts, parts.size() - 1, false);
  if (walk.error != 0) {
    if (!walk.symlink && missing_errno(walk.error)) return {};
    return {DiskFile::State::Unreadable, {}};
  }
  const std::string name(parts.back());
  struct stat st {};
  if (::fstatat(parent_fd(fd_.get(), walk), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (missing_errno(errno)) return {};
    return {DiskFile::State::Unreadable, {}};
  }
  auto bytes = read_file(rel);
  if (!bytes) return {DiskFile::State::Unreadable, {}};
  return {DiskFile::State::Present, sha256_hex(*bytes)};
}

Status OutputDir::atomic_write(std::string_view rel, std::string_view bytes) const {
  const auto parts = path_components(rel);
  const std::filesystem::path target = join(rel);
  const Walk walk = walk_dirs(fd_.get(), parts, parts.size() - 1, true);
  if (walk.error != 0) {
    const std::string at = join(prefix(rel, parts, walk.failed_at + 1)).string();
    if (walk.symlink) return CoreError::io(at, kSymlinkRefused);
    return CoreError::io_errno(target.parent_path().string(), walk.error);
  }
  const int parent = parent_fd(fd_.get(), walk);
  const std::string name(parts.back());
  // The temporary sibling's name is fixed (a crash leaves it for the next
  // write to reuse), and the rename and directory flush happen in there.
  auto replaced = files::replace_file_at(parent, name, bytes, files::FixedTemp{temporary_name(name)});
  if (!replaced) {
    const files::ReplaceError& e = replaced.error();
    switch (e.step) {
      case files::ReplaceStep::Temp: {
        const std::string tmp_path = (target.parent_path() / e.temp_name).string();
        if (e.code == ELOOP) return CoreError::io(tmp_path, kSymlinkRefused);
        return CoreError::io_errno(tmp_path, e.code);
      }
      case files::ReplaceStep::Rename: return CoreError::io_errno(target.string(), e.code);
      case files::ReplaceStep::SyncDir: return CoreError::io_errno(target.parent_path().string(), e.code);
    }
  }
  return {};
}

Status OutputDir::remove_file(std::string_view rel) const {
  if (!fd_.valid()) return {};
  const auto parts = path_components(rel);
  const Walk walk = walk_dirs(fd_.get(), parts, parts.size() - 1, false);
  if (walk.error != 0) {
    if (walk.symlink) {
      return CoreError::io(join(prefix(rel, parts, walk.failed_at + 1)).string(),
                           kSymlinkRefused);
    }
    if (missing_errno(walk.error)) return {};
    return CoreError::io_errno(join(rel).string(), walk.error);
  }
  const std::string name(parts.back());
  if (::unlinkat(parent_fd(fd_.get(), walk), name.c_str(), 0) != 0) {
    if (missing_errno(errno)) return {};
    return CoreError::io_errno(join(rel).string(), errno);
  }
  return {};
}

void OutputDir::prune_above(std::string_view rel) const {
  if (!fd_.valid()) return;
  const auto parts = path_components(rel);
  Walk walk = walk_dirs(fd_.get(), parts, parts.size() - 1, false);
  if (walk.error != 0) return;
  for (std::size_t i = walk.dirs.size(); i-- > 0;) {
    walk.dirs.pop_back();  // close the directory before removing it
    const int parent = i == 0 ? fd_.get() : walk.dirs[i - 1].get();
    const std::string name(parts[i]);
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return;
  }
}

Result<UniqueFd> OutputDir::open_lock_file(std::string_view name) const {
  const std::string n(name);
  UniqueFd fd(::openat(fd_.get(), n.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    if (errno == ELOOP) return CoreError::io(join(name).string(), kSymlinkRefused);
    return CoreError::io_errno(join(name).string(), errno);
  }
  return fd;
}

}  // namespace quillmere
