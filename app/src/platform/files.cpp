#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace quillmere::files {
namespace {

// A name no other replacement in the directory uses: random bits against
// other processes, a counter against this one.
std::string unique_temp_name(const std::string& name) {
  static std::mt19937_64 bits{std::random_device{}()};
  static unsigned long long counter = 0;
  constexpr char kHex[] = "0123456789abcdef";
  std::string tag;
  for (unsigned long long v = bits() ^ ++counter, i = 0; i < 16; ++i, v >>= 4) tag += kHex[v & 15];
  return "." + name + "." + tag + ".quillmere-tmp";
}

// Creates the temporary sibling for writing.
Expected<UniqueFd, ReplaceError> open_temp(int dir_fd, const std::string& name, const TempNaming& temp,
                                           std::string& temp_name) {
  if (const auto* fixed = std::get_if<FixedTemp>(&temp)) {
    temp_name = fixed->name;
    UniqueFd fd(::openat(dir_fd, temp_name.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) return unexpected(ReplaceError{ReplaceStep::Temp, errno, temp_name});
    return fd;
  }
  for (int attempt = 0;; ++attempt) {
    temp_name = unique_temp_name(name);
    // O_EXCL never follows a link and never opens what someone else made.
    UniqueFd fd(::openat(dir_fd, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.valid()) return fd;
    if (errno != EEXIST || attempt == 100) {
      return unexpected(ReplaceError{ReplaceStep::Temp, errno, temp_name});
    }
  }
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Expected<std::string, OsError> read_all(int fd) {
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return bytes;
    } else if (errno != EINTR) {
      return unexpected(OsError{errno});
    }
  }
}

Expected<std::string, OsError> read_file(const std::filesystem::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return unexpected(OsError{errno});
  return read_all(fd.get());
}

Expected<void, OsError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(OsError{errno});
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Expected<void, OsError> sync_file_at(int dir_fd, const std::string& name) {
  const UniqueFd fd(::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid() || ::fsync(fd.get()) != 0) return unexpected(OsError{errno});
  return {};
}

Expected<void, OsError> sync_directory(int dir_fd) {
  if (::fsync(dir_fd) != 0 && errno != EINVAL) return unexpected(OsError{errno});
  return {};
}

Expected<void, OsError> sync_file_system(int fd) {
#ifdef __linux__
  if (::syncfs(fd) != 0) return unexpected(OsError{errno});
  return {};
#else
  (void)fd;
  return unexpected(OsError{ENOSYS});
#endif
}

Expected<void, ReplaceError> replace_file_at(int dir_fd, const std::string& name, std::string_view bytes,
                                             const TempNaming& temp, std::optional<mode_t> mode) {
  std::string temp_name;
  UniqueFd fd = QM_TRY(open_temp(dir_fd, name, temp, temp_name));
  const bool remove_on_failure = std::holds_alternative<UniqueTemp>(temp);
  auto fail = [&](ReplaceStep step, int code) -> Expected<void, ReplaceError> {
    if (remove_on_failure && step != ReplaceStep::SyncDir) ::unlinkat(dir_fd, temp_name.c_str(), 0);
    return unexpected(ReplaceError{step, code, temp_name});
  };
  if (auto written = write_all(fd.get(), bytes); !written) return fail(ReplaceStep::Temp, written.error().code);
  if (mode && ::fchmod(fd.get(), *mode) != 0) return fail(ReplaceStep::Temp, errno);
  // The bytes must be on disk before the rename makes them the target's,
  // or a crash could leave an empty file under the target's name.
  if (::fsync(fd.get()) != 0) return fail(ReplaceStep::Temp, errno);
  if (::close(fd.release()) != 0) return fail(ReplaceStep::Temp, errno);
  // No unlink first: the rename replaces the target in one step, so readers
  // see either the old file or the new one.
  if (::renameat(dir_fd, temp_name.c_str(), dir_fd, name.c_str()) != 0) return fail(ReplaceStep::Rename, errno);
  // Flush the directory so the rename itself survives a crash.
  if (auto synced = sync_directory(dir_fd); !synced) return fail(ReplaceStep::SyncDir, synced.error().code);
  return {};
}

}  // namespace quillmere::files
