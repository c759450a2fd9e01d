/*
 * Runs a caller's function in a forked child that first enters new user and mount namespaces, maps
 * its identity and makes each requested bind mount privately. The child sends back through one
 * pipe either the function's text or the message of the step that failed, then exits with 0 or
 * kNotMounted. The parent reads the pipe to end of file, reaps the child and turns its exit status
 * into a MountedRun. The mounts end with the child's namespace, so nothing needs unmounting.
 */
#include "support/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace quillmere {
namespace {

// The child's exit code when a namespace or a mount could not be made.
constexpr int kNotMounted = 3;

// Loops until all the text is written, because write may take only part of it; EINTR retries, and
// any other error or a zero-byte write gives false.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = write_all(fd, text);
  ::close(fd);
  return ok;
}

// The child's side: namespaces, identity maps, mounts, then the work.  It
// leaves by _exit, so nothing of the test program's state is torn down or
// flushed twice.
[[noreturn]] void child(int out, const std::vector<BindMount>& binds,
                        const std::function<std::string()>& work, uid_t uid, gid_t gid) {
  const auto fail = [out](const std::string& step) {
    write_all(out, step + ": " + std::strerror(errno));
    ::_exit(kNotMounted);
  };
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) fail("unshare");
  // The same user inside as outside, so files keep their owners.
  if (!write_file("/proc/self/setgroups", "deny")) fail("setgroups");
  if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) fail("uid_map");
  if (!write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) fail("gid_map");
  // Marks every mount in the new namespace private, so the bind mounts below do not propagate back
  // to the parent's mounts.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
  for (const BindMount& bind : binds) {
    if (::mount(bind.source.c_str(), bind.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      fail("mount --bind " + bind.source + " " + bind.target);
  }
  write_all(out, work());
  ::_exit(0);
}

}  // namespace

MountedRun with_bind_mounts(const std::vector<BindMount>& binds,
                            const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return {false, std::string("fork: ") + std::strerror(error)};
  }
  if (pid == 0) {
    ::close(fds[0]);
    child(fds[1], binds, work, uid, gid);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Exit 0 means the work ran; kNotMounted means a setup step failed and text holds its message;
  // any other status, such as a signal, is still reported as mounted.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, std::move(text)};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotMounted) return {false, std::move(text)};
  return {true, "the work ended abnormally (wait status " + std::to_string(status) + ")"};
}

}  // namespace quillmere
