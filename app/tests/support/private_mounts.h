#pragma once
// Bind mounts for tests, made without privileges and without leaving any
// behind: a child process enters user and mount namespaces of its own,
// mounts there, runs the test's work and ends, and its mounts end with it.
#include <functional>
#include <string>
#include <vector>

namespace quillmere {

struct BindMount {
  std::string source;  // the directory shown
  std::string target;  // the directory it is shown over
};

struct MountedRun {
  bool mounted = false;  // false: namespaces or mounts are not allowed here
  // What `work` returned; when not mounted, which step failed and why.
  std::string text;
};

// Runs `work` in a child process in which every mount of `binds` is made,
// in order (paths relative to the current directory).  The child's file
// writes reach the real directories, as any process's would.  A `work` that
// does not return normally is reported in `text`, mounted.
MountedRun with_bind_mounts(const std::vector<BindMount>& binds,
                            const std::function<std::string()>& work);

}  // namespace quillmere
