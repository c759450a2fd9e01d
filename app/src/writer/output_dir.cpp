#include "writer/output_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>
#include <utility>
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

DiskFile unreadable() {
  DiskFile disk;
  disk.state = DiskFile::State::Unreadable;
  return disk;
}

DiskFile impossible(int error, std::string_view at) {
  DiskFile disk;
  disk.state = DiskFile::State::Impossible;
  disk.error = error;
  disk.at = at;
  return disk;
}

// SHA-256 of everything read from `fd`, through one fixed buffer: whatever
// stands at a generated or recorded path, however large, is hashed in
// bounded memory.
Expected<std::string, files::OsError> hash_stream(int fd) {
  Sha256Hasher hasher;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      hasher.update(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n == 0) {
      return hasher.hex();
    } else if (errno != EINTR) {
      return unexpected(files::OsError{errno});
    }
  }
}

}  // namespace

DirHandles::Reached DirHandles::reach(std::string_view rel, const std::vector<std::string_view>& parts,
                                      std::size_t count, std::vector<std::string>* made) {
  if (open_.size() + count > kLimit) open_.clear();
  std::size_t held = count;
  int fd = -1;
  for (; held > 0; --held) {
    const auto it = open_.find(prefix(rel, parts, held));
    if (it != open_.end()) {
      fd = it->second.get();
      break;
    }
  }
  if (held == 0) fd = dir_->fd_.get();
  Reached reached;
  for (std::size_t i = held; i < count; ++i) {
    const std::string name(parts[i]);
    int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 && errno == ENOENT && made != nullptr) {
      const bool created = ::mkdirat(fd, name.c_str(), 0777) == 0;
      if (created) made->emplace_back(prefix(rel, parts, i + 1));
      if (created || errno == EEXIST) {
        child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }
    }
    if (child < 0) {
      reached.error = errno;
      reached.failed_at = i;
      reached.symlink = (reached.error == ELOOP || reached.error == ENOTDIR) && is_symlink_at(fd, name);
      return reached;
    }
    fd = open_.insert_or_assign(std::string(prefix(rel, parts, i + 1)), UniqueFd(child)).first->second.get();
  }
  reached.fd = fd;
  return reached;
}

int DirHandles::fd(std::string_view rel) const {
  if (rel.empty()) return dir_->fd_.get();
  const auto it = open_.find(rel);
  return it == open_.end() ? -1 : it->second.get();
}

namespace {

// A file whose bytes wait in its temporary sibling.
struct Staged {
  std::string_view rel;
  std::string dir;  // relative path of its directory
  int dir_fd;       // held by the group's handles
  std::string name;
  std::string temp;
};

enum class Stage : unsigned char { Done, Full, Failed };

// A group of files replaced together by OutputDir::write_files.
class Group {
 public:
  explicit Group(const OutputDir& out) : out_(out), handles_(out) {}

  // Writes the temporary sibling of `w`.  Full: `w` must wait for the next
  // group (its temporary sibling is one this group already uses, a directory
  // above it is a file this group replaces, or its directories would exceed
  // the handles' limit); nothing was touched.
  Stage stage(const FileWrite& w, std::optional<CoreError>& error);

  // Brings the staged files into place, in order; see write_files.
  [[nodiscard]] Status commit(std::vector<std::string_view>& done);

 private:
  std::filesystem::path dir_path(const std::string& dir) const {
    return dir.empty() ? out_.path() : out_.join(dir);
  }
  void discard(std::size_t from);
  void undo_after(std::size_t failed);
  [[nodiscard]] Status flush_dirs() const;

  const OutputDir& out_;
  DirHandles handles_;
  std::vector<Staged> staged_;
  std::set<std::pair<dev_t, ino_t>> temps_;  // the staged temporary siblings
  std::set<std::string_view> targets_;       // the staged files' paths
  std::set<std::string> grown_;              // directories that gained a name
  std::vector<std::string> made_;            // directories made, in order
  std::optional<std::pair<int, std::string>> failed_temp_;  // left by a failed stage()
};

Stage Group::stage(const FileWrite& w, std::optional<CoreError>& error) {
  const auto parts = path_components(w.rel);
  const std::filesystem::path target = out_.join(w.rel);
  if (!staged_.empty()) {
    if (handles_.size() + parts.size() > DirHandles::kLimit) return Stage::Full;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (targets_.count(prefix(w.rel, parts, i)) != 0) return Stage::Full;
    }
  }
  const std::size_t made_before = made_.size();
  const DirHandles::Reached dir = handles_.reach(w.rel, parts, parts.size() - 1, &made_);
  for (std::size_t i = made_before; i < made_.size(); ++i) {
    const std::size_t slash = made_[i].rfind('/');
    grown_.insert(slash == std::string::npos ? std::string() : made_[i].substr(0, slash));
  }
  if (dir.error != 0) {
    const std::string at = out_.join(prefix(w.rel, parts, dir.failed_at + 1)).string();
    error = dir.symlink ? CoreError::io(at, kSymlinkRefused)
                        : CoreError::io_errno(target.parent_path().string(), dir.error);
    return Stage::Failed;
  }
  Staged file{w.rel, std::string(prefix(w.rel, parts, parts.size() - 1)), dir.fd,
              std::string(parts.back()), temporary_name(parts.back())};
  auto temp_error = [&](int code) {
    const std::string at = (target.parent_path() / file.temp).string();
    error = code == ELOOP ? CoreError::io(at, kSymlinkRefused) : CoreError::io_errno(at, code);
    return Stage::Failed;
  };
  // A sibling of that name may be left by a crash (it is reused) or be one
  // this group is filling already (a case-insensitive directory, or two
  // targets differing only in their extension): that waits for the next group.
  constexpr int kCreate = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd fd(::openat(dir.fd, file.temp.c_str(), kCreate | O_EXCL, 0666));
  if (!fd.valid() && errno == EEXIST) {
    struct stat st {};
    if (::fstatat(dir.fd, file.temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        temps_.count({st.st_dev, st.st_ino}) != 0) {
      return Stage::Full;
    }
    fd = UniqueFd(::openat(dir.fd, file.temp.c_str(), kCreate | O_TRUNC, 0666));
  }
  if (!fd.valid()) return temp_error(errno);
  failed_temp_.emplace(dir.fd, file.temp);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return temp_error(errno);
  if (auto written = files::write_all(fd.get(), w.bytes); !written) return temp_error(written.error().code);
  if (::close(fd.release()) != 0) return temp_error(errno);
  failed_temp_.reset();
  temps_.emplace(st.st_dev, st.st_ino);
  targets_.insert(w.rel);
  staged_.push_back(std::move(file));
  return Stage::Done;
}

// One flush of each file system holding one of `dir_fds`; false when one is
// not offered or fails.
bool flush_file_systems(const std::vector<int>& dir_fds) {
  std::map<dev_t, int> systems;
  for (const int fd : dir_fds) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    systems.emplace(st.st_dev, fd);
  }
  bool flushed = true;
  for (const auto& [device, fd] : systems) flushed = files::sync_file_system(fd).has_value() && flushed;
  return flushed;
}

void Group::discard(std::size_t from) {
  for (std::size_t i = from; i < staged_.size(); ++i) {
    ::unlinkat(staged_[i].dir_fd, staged_[i].temp.c_str(), 0);
  }
}

// After staged file `failed` could not be put in place: removes what the
// files after it left (temporary siblings, a sibling of a failed stage, and
// directories made that are empty again), so that they stay untouched.
void Group::undo_after(std::size_t failed) {
  discard(failed + 1);
  if (failed_temp_) ::unlinkat(failed_temp_->first, failed_temp_->second.c_str(), 0);
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
    const std::size_t slash = it->rfind('/');
    const std::string parent = slash == std::string::npos ? std::string() : it->substr(0, slash);
    const std::string name = slash == std::string::npos ? *it : it->substr(slash + 1);
    ::unlinkat(handles_.fd(parent), name.c_str(), AT_REMOVEDIR);  // fails while not empty
  }
}

Status Group::flush_dirs() const {
  std::vector<int> fds;
  for (const std::string& dir : grown_) fds.push_back(handles_.fd(dir));
  if (flush_file_systems(fds)) return {};
  for (const std::string& dir : grown_) {
    if (auto synced = files::sync_directory(handles_.fd(dir)); !synced) {
      return CoreError::io_errno(dir_path(dir).string(), synced.error().code);
    }
  }
  return {};
}

Status Group::commit(std::vector<std::string_view>& done) {
  // Every file's bytes are on disk before any rename makes them a target's,
  // so a crash never leaves a target empty or cut short.  When the file
  // system cannot be flushed as a whole, each file is flushed on its own,
  // and the first that fails ends the group as its write would have.
  std::size_t durable = staged_.size();
  std::optional<CoreError> failure;
  std::vector<int> staged_dirs;
  for (const Staged& file : staged_) staged_dirs.push_back(file.dir_fd);
  if (!staged_.empty() && !flush_file_systems(staged_dirs)) {
    for (std::size_t i = 0; i < staged_.size(); ++i) {
      if (auto synced = files::sync_file_at(staged_[i].dir_fd, staged_[i].temp); !synced) {
        const Staged& file = staged_[i];
        failure = CoreError::io_errno((out_.join(file.rel).parent_path() / file.temp).string(),
                                      synced.error().code);
        durable = i;
        undo_after(i);
        break;
      }
    }
  }
  for (std::size_t i = 0; i < durable; ++i) {
    const Staged& file = staged_[i];
    if (::renameat(file.dir_fd, file.temp.c_str(), file.dir_fd, file.name.c_str()) != 0) {
      failure = CoreError::io_errno(out_.join(file.rel).string(), errno);
      undo_after(i);
      break;
    }
    grown_.insert(file.dir);
    done.push_back(file.rel);
  }
  // Then the directories that gained a name are flushed, their file system
  // at once (each directory on its own where that is not offered), so the
  // renames and new directories are on disk before the manifest that
  // records them.
  Status flushed = flush_dirs();
  if (failure) return std::move(*failure);
  return flushed;
}

}  // namespace

Status OutputDir::write_files(std::span<const FileWrite> writes, std::vector<std::string_view>& done) const {
  std::size_t next = 0;
  while (next < writes.size()) {
    Group group(*this);
    std::optional<CoreError> failure;
    for (; next < writes.size(); ++next) {
      const Stage staged = group.stage(writes[next], failure);
      if (staged != Stage::Done) break;
    }
    if (auto committed = group.commit(done); !committed) return committed;
    if (failure) return std::move(*failure);
  }
  return {};
}

OutputDir OutputDir::open_existing(const std::filesystem::path& dir) {
  OutputDir out;
  out.dir_ = dir;
  const std::string text = dir.empty() ? std::string(".") : dir.string();
  out.fd_ = UniqueFd(::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (out.fd_.valid()) {
    const long limit = ::fpathconf(out.fd_.get(), _PC_NAME_MAX);
    if (limit > 0) out.name_limit_ = static_cast<std::size_t>(limit);
  }
  return out;
}

Status OutputDir::check_creatable(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  // This follows the steps of fs::create_directories, which `create` calls,
  // up to its first mkdir, so each refusal carries the errno that call gives.
  const fs::path effective = dir.empty() ? fs::path(".") : dir;
  const auto refuse = [&](int code) -> Status { return CoreError::io_errno(dir.string(), code); };
  std::error_code ec;
  fs::file_status st = fs::status(effective, ec);
  if (fs::is_directory(st)) return {};
  if (ec && !fs::status_known(st)) {
    const int code = ec.value();
    return code == ELOOP || code == ENAMETOOLONG ? refuse(code) : Status{};
  }
  if (fs::exists(st)) return refuse(ENOTDIR);

  // Nothing there: walk up to the nearest ancestor that exists, which must
  // be a directory; `top` ends as the first directory that would be made.
  fs::path top;
  fs::path up = effective;
  if (up.has_relative_path() && !up.has_filename()) up = up.parent_path();
  std::size_t missing = 0;
  do {
    const fs::path name = up.filename();
    if (name != "." && name != "..") {
      top = up;
      // Where create_directories gives up on too deep a path.
      if (++missing > 1000) return refuse(ENAMETOOLONG);
    }
    up = up.parent_path();
    if (up.empty()) break;
    st = fs::status(up, ec);
    if (fs::exists(st)) {
      if (ec) return {};
      if (!fs::is_directory(st)) return refuse(ENOTDIR);
    }
  } while (st.type() == fs::file_type::not_found);
  if (st.type() != fs::file_type::not_found && !fs::exists(st)) return {};  // unknown: try
  // Its name may be taken even so, by a link to nothing: mkdir fails there.
  // A directory that another process made since the look above (or a link
  // to one) is no obstacle: create_directories takes it as it is.
  struct stat taken {};
  if (!top.empty() && ::lstat(top.c_str(), &taken) == 0) {
    struct stat target {};
    if (::stat(top.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return refuse(EEXIST);
  }
  return {};
}

Result<OutputDir> OutputDir::create(const std::filesystem::path& dir) {
  QM_TRY_VOID(check_creatable(dir));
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
  DirHandles handles(*this);
  return hash_file(rel, handles);
}

DiskFile OutputDir::hash_file(std::string_view rel, DirHandles& handles) const {
  if (!fd_.valid()) return {};
  if (!is_contained_path(rel)) return unreadable();
  const auto parts = path_components(rel);
  const DirHandles::Reached dir = handles.reach(rel, parts, parts.size() - 1);
  if (dir.error != 0) {
    if (dir.symlink) return unreadable();
    if (dir.error == ENOENT) return {};
    if (dir.error == ENOTDIR || dir.error == ENAMETOOLONG) {
      return impossible(dir.error, prefix(rel, parts, dir.failed_at + 1));
    }
    return unreadable();
  }
  const std::string name(parts.back());
  // O_NONBLOCK: a FIFO standing at a generated path must not hang the run.
  const UniqueFd fd(::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (missing_errno(errno)) return {};
    if (errno == ENAMETOOLONG) return impossible(errno, rel);
    return unreadable();  // a symbolic link (ELOOP), no permission, ...
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return unreadable();
  auto hash = hash_stream(fd.get());
  if (!hash) return unreadable();
  DiskFile present;
  present.state = DiskFile::State::Present;
  present.sha256 = std::move(hash).value();
  return present;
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
