#pragma once
// The change plan: what a write does with every generated and every
// previously recorded file, decided from three hashes per path.
#include <string>
#include <vector>

#include "writer/manifest.h"
#include "writer/outcome.h"
#include "writer/pending.h"

namespace quillmere {

class OutputDir;

// A generated path where no file can be written: the relative path of the
// name at fault (the file, a directory on the way that is a file, or the
// file's temporary sibling) and the errno that says why.
struct ImpossiblePath {
  std::string at;
  int error = 0;
  friend bool operator==(const ImpossiblePath&, const ImpossiblePath&) = default;
};

struct WritePlan {
  Outcome outcome;                     // written/deleted copy to_write/to_delete
  std::vector<std::string> to_write;   // ascending path order
  std::vector<std::string> to_delete;  // ascending path order
  // Generated paths where nothing can exist, in ascending path order; they
  // are in no list of the outcome, and the write must not go ahead.
  std::vector<ImpossiblePath> impossible;
};

// Plans the write of `fresh` (path to hash of the generated text) over what
// `old` (the old manifest) recorded.  A file on disk is overwritten or deleted
// only when it still holds what the manifest recorded, or with `force`.  A
// file that exists but cannot be read matches no hash; only a missing file
// counts as absent.  A path where nothing can exist (a name longer than the
// file system takes, its own or its temporary sibling's, or a file where a
// directory must be) is never blocked: a generated one goes to `impossible`,
// a recorded one counts as missing.  Old entries that are not plain relative paths are left
// alone, each with a warning.  Reads the disk, writes nothing.
//
// `pending` holds the hashes of writes cut short since the old manifest was
// written (see pending.h): a file whose hash equals one of them for its
// path counts as recorded, like one that equals the old manifest's hash.
// A path found only there that is no longer generated is deleted when its
// file holds such a hash, and otherwise left alone: it was never recorded.
WritePlan plan_changes(const OutputDir& dir, const FileHashes& fresh, const FileHashes& old,
                       const PendingHashes& pending, bool force);

// "manifest entry {path} is not a relative path inside the output directory;
// left alone", the path in double quotes with escapes.
std::string outside_entry_warning(std::string_view path);

}  // namespace quillmere
