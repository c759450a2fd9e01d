#include "quillmere/core/utf8.h"
#include "config/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace quillmere::config {
namespace fs = std::filesystem;

std::string shown_path(const fs::path& path) { return utf8::lossy(path.native()); }

Result<std::string> read_text_file(const fs::path& path) {
  auto text = QM_TRY(read_text_file_if_exists(path));
  if (!text) return CoreError::io_errno(shown_path(path), ENOENT);
  return std::move(*text);
}

Result<std::optional<std::string>> read_text_file_if_exists(const fs::path& path) {
  auto bytes = files::read_file(path);
  if (!bytes) {
    if (bytes.error().code == ENOENT) return std::optional<std::string>();
    return CoreError::io_errno(shown_path(path), bytes.error().code);
  }
  if (!utf8::valid(*bytes)) {
    return CoreError::io(shown_path(path), "stream did not contain valid UTF-8");
  }
  return std::optional<std::string>(std::move(bytes).value());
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
  int err = 0;
  if (auto written = files::write_all(fd, bytes); !written) err = written.error().code;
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
  std::optional<mode_t> mode;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const files::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir_fd.valid()) return CoreError::io_errno(shown_path(path), errno);
  // A temporary name of its own: two hosts in one directory (pyproject.toml
  // and package.json) or two runs at once never share a temporary file.
  auto replaced = files::replace_file_at(dir_fd.get(), target.filename().string(), bytes, files::UniqueTemp{}, mode);
  if (!replaced) return CoreError::io_errno(shown_path(path), replaced.error().code);
  return {};
}

}  // namespace quillmere::config
