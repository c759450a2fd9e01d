#include "quillmere/core/utf8.h"
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "json/reader.h"

namespace quillmere::config {
namespace {

namespace fs = std::filesystem;

// Writes all of `bytes` to `fd`; returns 0 or the errno of the failure.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

std::string shown_path(const fs::path& path) { return utf8::lossy(path.native()); }

Result<std::string> read_text_file(const fs::path& path) {
  auto text = QM_TRY(read_text_file_if_exists(path));
  if (!text) return CoreError::io_errno(shown_path(path), ENOENT);
  return std::move(*text);
}

Result<std::optional<std::string>> read_text_file_if_exists(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return CoreError::io_errno(shown_path(path), errno);
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return CoreError::io_errno(shown_path(path), err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!utf8::valid(out)) {
    return CoreError::io(shown_path(path), "stream did not contain valid UTF-8");
  }
  return std::optional<std::string>(std::move(out));
}

bool path_exists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Result<CreateOutcome> create_new_file(const fs::path& path, std::string_view bytes) {
  // O_EXCL refuses any existing entry, a dangling link included, so the
  // scaffold never lands in a file someone else created in the meantime.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return CreateOutcome::AlreadyExists;
    return CoreError::io_errno(shown_path(path), errno);
  }
  int err = write_all(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    // The file is ours and half written: leave nothing behind.
    ::unlink(path.c_str());
    return CoreError::io_errno(shown_path(path), err);
  }
  return CreateOutcome::Created;
}

Status replace_file(const fs::path& path, std::string_view bytes) {
  // Replace the file a link points to, not the link itself.
  fs::path target = path;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) target = resolved;
  }
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
    keep_mode = true;
  }
  fs::path temp = target;
  temp.replace_extension("quillmere-tmp");
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return CoreError::io_errno(shown_path(path), errno);
  int err = write_all(fd, bytes);
  if (err == 0 && keep_mode && ::fchmod(fd, mode) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return CoreError::io_errno(shown_path(path), err);
  }
  return {};
}

}  // namespace quillmere::config
