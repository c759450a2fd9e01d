/*
 * Spawns a program with its three standard streams redirected to pipes, feeds it the given input
 * while collecting both outputs, then waits for it and records its exit status. Pipe ends live in
 * scope-bound Fd holders, so every early return closes them. Setup failures come back through
 * failed, which leaves exit_code at -1 and puts the reason in err. The I/O loop polls only the
 * ends still open and stops once all three are closed.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Passed to posix_spawn so that the child inherits this process's environment.
extern char** environ;

namespace quillmere {
namespace {

// Closes what it holds on scope exit, so no early return leaks a pipe end.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Both pipe ends are close-on-exec; the dup2 actions give the child its own copies on 0, 1 and 2,
// so the originals do not leak into the program.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.fd = fds[0];
  write_end.fd = fds[1];
  return true;
}

BinaryRun failed(const std::string& what, int errnum) {
  BinaryRun run;
  run.err = what + ": " + std::strerror(errnum);
  return run;
}

}  // namespace

BinaryRun run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& stdin_text) {
  Fd in_r, in_w, out_r, out_w, err_r, err_w;
  if (!make_pipe(in_r, in_w) || !make_pipe(out_r, out_w) || !make_pipe(err_r, err_w)) {
    return failed("pipe", errno);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_r.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_w.fd, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

  std::vector<std::string> argv_text;
  argv_text.reserve(args.size() + 1);
  argv_text.push_back(program);
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, so rc is what gets passed to
  // failed.
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return failed("posix_spawn " + program, rc);

  // The parent closes the child's ends, or the output reads would never see end of file and the
  // child would never see the end of its input.
  in_r.reset();
  out_w.reset();
  err_w.reset();
  // Non-blocking, so one write never waits for more room than poll reported.
  ::fcntl(in_w.fd, F_SETFL, ::fcntl(in_w.fd, F_GETFL) | O_NONBLOCK);

  // A child that exits without reading its input must not kill us.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  BinaryRun run;
  std::size_t written = 0;
  if (stdin_text.empty()) in_w.reset();
  // Feed stdin and drain both outputs together: a child blocked writing a
  // full pipe while we wait on another would otherwise deadlock.
  while (out_r.fd >= 0 || err_r.fd >= 0 || in_w.fd >= 0) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_r.fd >= 0) { out_i = n; fds[n++] = {out_r.fd, POLLIN, 0}; }
    if (err_r.fd >= 0) { err_i = n; fds[n++] = {err_r.fd, POLLIN, 0}; }
    if (in_w.fd >= 0) { in_i = n; fds[n++] = {in_w.fd, POLLOUT, 0}; }
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A read of 0 (end of file, also what follows POLLHUP) or a real error closes that end, which
    // drops it from the next poll; EINTR leaves it open for another try.
    auto drain = [](pollfd& p, Fd& fd, std::string& into) {
      if (p.revents == 0) return;
      char buf[65536];
      const ssize_t got = ::read(fd.fd, buf, sizeof buf);
      if (got > 0) {
        into.append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fd.reset();
      }
    };
    if (out_i >= 0) drain(fds[out_i], out_r, run.out);
    if (err_i >= 0) drain(fds[err_i], err_r, run.err);
    if (in_i >= 0 && fds[in_i].revents != 0) {
      const ssize_t put =
          ::write(in_w.fd, stdin_text.data() + written, stdin_text.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // EAGAIN means the pipe filled after poll reported room, so the end stays open; an error
      // such as EPIPE, with SIGPIPE ignored, closes the input.
      if ((put < 0 && errno != EINTR && errno != EAGAIN) || written == stdin_text.size()) {
        in_w.reset();
      }
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return failed("waitpid", errno);
  }
  if (WIFEXITED(status)) {
    run.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // Follows the shell's convention: a child killed by SIGKILL (9) yields 137.
    run.exit_code = 128 + WTERMSIG(status);
  }
  return run;
}

BinaryRun run_quillmere(const std::vector<std::string>& args, const std::string& cwd,
                        const std::string& stdin_text) {
  return run_program(QUILLMERE_BINARY, args, cwd, stdin_text);
}

}  // namespace quillmere
