#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace quillmere {
namespace {

// Closes a descriptor once, on every path out.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int* out() { return &fd_; }

 private:
  int fd_ = -1;
};

struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
};

// This process's environment with `env` added; an added name replaces the
// inherited variable of the same name.
std::vector<std::string> child_environment(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    const auto eq = entry.find('=');
    const std::string name(entry.substr(0, eq));
    if (!env.contains(name)) out.emplace_back(entry);
  }
  for (const auto& [name, value] : env) out.push_back(name + "=" + value);
  return out;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

ExitStatus decode_status(int raw) {
  if (WIFSIGNALED(raw)) return ExitStatus{true, WTERMSIG(raw)};
  return ExitStatus{false, WIFEXITED(raw) ? WEXITSTATUS(raw) : 1};
}

Result<ExitStatus> wait_for(pid_t pid, const std::string& program) {
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return CoreError::io_errno(program, errno);
  }
  return decode_status(raw);
}

// Starts argv; the working directory is changed in the child only, so an
// empty `cwd` keeps the current one.
Result<pid_t> spawn(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                    FileActions& fa, std::vector<std::string>* env) {
  if (argv.empty()) return CoreError::io("", std::strerror(EINVAL));
  if (!cwd.empty()) {
    if (int rc = posix_spawn_file_actions_addchdir_np(&fa.actions, cwd.c_str()); rc != 0)
      return CoreError::io_errno(argv[0], rc);
  }
  std::vector<std::string> args = argv;
  auto arg_ptrs = pointers(args);
  std::vector<char*> env_ptrs;
  if (env) env_ptrs = pointers(*env);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0].c_str(), &fa.actions, nullptr, arg_ptrs.data(),
                              env ? env_ptrs.data() : environ);
  if (rc != 0) return CoreError::io_errno(argv[0], rc);
  return pid;
}

}  // namespace

Result<CapturedRun> run_captured(const std::vector<std::string>& argv,
                                 const std::filesystem::path& cwd,
                                 const std::map<std::string, std::string>& env) {
  const std::string program = argv.empty() ? std::string() : argv[0];
  Fd out_read, out_write, err_read, err_write;
  {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return CoreError::io_errno(program, errno);
    *out_read.out() = p[0];
    *out_write.out() = p[1];
    if (::pipe2(p, O_CLOEXEC) != 0) return CoreError::io_errno(program, errno);
    *err_read.out() = p[0];
    *err_write.out() = p[1];
  }
  FileActions fa;
  // The child reads nothing from our terminal; its two output streams go to
  // the pipes (dup2 clears close-on-exec on the copies).
  posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&fa.actions, err_write.get(), 2);
  auto environment = child_environment(env);
  const pid_t pid = QM_TRY(spawn(argv, cwd, fa, &environment));
  out_write.reset();
  err_write.reset();

  // Both streams are drained together: a child that fills one pipe while
  // we wait on the other would otherwise block forever.
  CapturedRun run;
  pollfd fds[2] = {{out_read.get(), POLLIN, 0}, {err_read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 2;
  char buffer[65536];
  while (open_streams > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::kill(pid, SIGKILL);
      (void)wait_for(pid, program);
      return CoreError::io_errno(program, saved);
    }
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[k].fd = -1;  // end of stream (or a broken one): stop watching it
        --open_streams;
      }
    }
  }
  run.status = QM_TRY(wait_for(pid, program));
  return run;
}

Result<ExitStatus> run_inherited(const std::vector<std::string>& argv,
                                 const std::filesystem::path& cwd, bool output_to_stderr) {
  FileActions fa;
  if (output_to_stderr) posix_spawn_file_actions_adddup2(&fa.actions, 2, 1);
  const pid_t pid = QM_TRY(spawn(argv, cwd, fa, nullptr));
  return wait_for(pid, argv[0]);
}

}  // namespace quillmere
