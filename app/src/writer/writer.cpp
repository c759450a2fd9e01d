#include "writer/writer.h"

#include <sys/file.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <set>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "quillmere/core/sha256.h"
#include "quillmere/core/utf8.h"
#include "writer/output_dir.h"
#include "writer/pending.h"
#include "writer/plan.h"
#include "writer/relative_path.h"

namespace quillmere {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the exclusive lock of the output directory, trying until the limit
// has passed.  The lock lasts as long as the returned descriptor stays open.
Result<UniqueFd> take_lock(const OutputDir& dir, const LockWait& wait) {
  UniqueFd fd = QM_TRY(dir.open_lock_file(kLockName));
  const std::string lock_path = dir.join(kLockName).string();
  const auto deadline = Clock::now() + wait.limit;
  while (true) {
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) return CoreError::io_errno(lock_path, err);
    if (Clock::now() >= deadline) {
      return CoreError::message(lock_timeout_message(lock_path, wait.limit));
    }
    std::this_thread::sleep_for(wait.pause);
  }
}

// What a write that failed part-way has done, so the manifest can follow it.
struct Progress {
  std::vector<std::string_view> settled;  // files now holding generated text
  std::vector<std::string_view> deleted;
};

// After a failure, rewrites the manifest as the old one updated for what this
// call did: files it wrote or found already generated are recorded as they
// now stand, deleted files leave it.  Without this the next run would take
// the generator's own files for hand edits.  The original error is what the
// caller reports, so a failure here is dropped.
void record_progress(const OutputDir& dir, FileHashes recorded, const Progress& progress,
                     const ManifestSource& source, Timestamp generated_at, Language language) {
  for (std::string_view path : progress.deleted) {
    const auto it = recorded.find(path);
    if (it != recorded.end()) recorded.erase(it);
  }
  DirHandles handles(dir);
  for (std::string_view path : progress.settled) {
    DiskFile disk = dir.hash_file(path, handles);
    if (disk.state == DiskFile::State::Present) {
      recorded.insert_or_assign(std::string(path), std::move(disk.sha256));
    } else if (const auto it = recorded.find(path); it != recorded.end()) {
      recorded.erase(it);
    }
  }
  (void)write_manifest(dir, recorded, source, generated_at, language);
}

CoreError impossible_path_error(const OutputDir& dir, const ImpossiblePath& path) {
  return CoreError::io_errno(dir.join(path.at).string(), path.error);
}

// A write over the client of the other language would delete every file of
// it as no longer generated: refused unless forced.  A manifest that cannot
// be read or parsed counts as none here as everywhere: the plan then blocks
// every differing file at a generated path and deletes nothing.
Status check_language(const std::optional<ManifestRecord>& manifest,
                      const std::filesystem::path& output_dir, Language language, bool force) {
  if (force || !manifest || manifest->language == language) return Ok{};
  return CoreError::invalid_config(
      language_mismatch_message(utf8::lossy(output_dir.string()), manifest->language, language));
}

// Once a write is complete: removes the temporary siblings that writes cut
// short may have left, exactly the names this writer gives them (those of
// the paths in their record, of the manifest and of the record), never one
// that is itself a generated or recorded path; then the directories that
// leaves empty.
void remove_leftovers(const OutputDir& dir, const PendingHashes& left,
                      const std::map<std::string_view, std::string_view>& generated,
                      const FileHashes& old) {
  std::set<std::string> temporaries = {temporary_path(kManifestName),
                                       temporary_path(kPendingName)};
  for (const auto& [path, hashes] : left) temporaries.insert(temporary_path(path));
  for (const std::string& temp : temporaries) {
    if (generated.count(temp) != 0 || old.count(temp) != 0 || left.count(temp) != 0) continue;
    const DiskFile disk = dir.hash_file(temp);
    if (disk.state != DiskFile::State::Present) continue;  // nothing, or no plain file
    if (dir.remove_file(temp).has_value()) dir.prune_above(temp);
  }
}

}  // namespace

std::string lock_timeout_message(std::string_view lock_path, std::chrono::milliseconds limit) {
  const auto count = limit.count();
  const std::string amount =
      count % 1000 == 0 ? std::to_string(count / 1000) + "s" : std::to_string(count) + "ms";
  return "timed out after " + amount + " waiting for the lock at " + std::string(lock_path);
}

std::string language_mismatch_message(std::string_view output_dir, Language recorded,
                                      Language language) {
  return fmt::format(
      "output directory {} holds a {} client; refusing to write a {} client there, which would "
      "delete its {} files (use --force to replace it)",
      output_dir, language_text(recorded), language_text(language), language_text(recorded));
}

Status check_output_language(const std::filesystem::path& output_dir, Language language,
                             bool force) {
  if (force) return Ok{};
  const OutputDir dir = OutputDir::open_existing(output_dir);
  return check_language(read_manifest_record(dir), output_dir, language, force);
}

std::string refused_path_message(std::string_view path) {
  return "refusing to write generated path " + debug_string(path) +
         ": it must be a relative path inside the output directory";
}

Result<Outcome> write_outputs(const std::filesystem::path& output_dir,
                              const std::vector<GeneratedFile>& files,
                              const ManifestSource& source, Timestamp generated_at, bool force,
                              bool dry_run, const std::optional<PostEmitHook>& hook,
                              Language language, const LockWait& lock_wait) {
  // Every path is checked before anything touches the disk: an emitter's path
  // built from a bad package name must never reach outside the directory.
  FileHashes fresh;
  std::map<std::string_view, std::string_view> contents;
  for (const GeneratedFile& file : files) {
    if (!is_contained_path(file.path)) return CoreError::message(refused_path_message(file.path));
    if (is_reserved_path(file.path)) {
      return CoreError::message("refusing to write generated path " + debug_string(file.path) +
                                ": the writer keeps its manifest and lock there");
    }
    // The files are a set: one of two files with one path would silently
    // replace the other.
    if (!contents.emplace(file.path, file.contents).second) {
      return CoreError::message("internal error: two generated files have the path " +
                                debug_string(file.path) + "; nothing was written");
    }
    fresh.insert_or_assign(file.path, sha256_hex(file.contents));
  }

  if (dry_run) {
    // An output directory that cannot be made fails here as the write would.
    QM_TRY_VOID(OutputDir::check_creatable(output_dir));
    const OutputDir dir = OutputDir::open_existing(output_dir);
    std::optional<ManifestRecord> manifest = read_manifest_record(dir);
    QM_TRY_VOID(check_language(manifest, output_dir, language, force));
    WritePlan plan = plan_changes(dir, fresh, manifest ? manifest->files : FileHashes{},
                                  read_pending(dir), force);
    if (!plan.impossible.empty()) return impossible_path_error(dir, plan.impossible.front());
    return std::move(plan.outcome);
  }

  const OutputDir dir = QM_TRY(OutputDir::create(output_dir));
  const UniqueFd lock = QM_TRY(take_lock(dir, lock_wait));
  std::optional<ManifestRecord> manifest = read_manifest_record(dir);
  QM_TRY_VOID(check_language(manifest, output_dir, language, force));
  const FileHashes old = manifest ? std::move(manifest->files) : FileHashes{};
  // What earlier writes cut short left behind, and what this one adds.
  const PendingHashes left = read_pending(dir);
  PendingHashes pending = left;
  WritePlan plan = plan_changes(dir, fresh, old, left, force);
  // A file that cannot exist is no hand edit: the whole write is refused
  // before anything is touched, with the error its write would have met.
  if (!plan.impossible.empty()) return impossible_path_error(dir, plan.impossible.front());
  if (!plan.outcome.blocked.empty()) return std::move(plan.outcome);

  Progress progress;
  for (const std::string& path : plan.outcome.unchanged) progress.settled.push_back(path);
  auto fail = [&](CoreError error) -> Result<Outcome> {
    record_progress(dir, old, progress, source, generated_at, language);
    return error;
  };

  // Before the first file is replaced, the hashes it is about to get are on
  // disk: from then until the manifest is written, a crash at any point
  // leaves every file either as the manifest or as this record has it.
  bool pending_written = false;
  if (!plan.to_write.empty()) {
    for (const std::string& path : plan.to_write) add_pending(pending, path, fresh.at(path));
    QM_TRY_VOID(write_pending(dir, pending));
    pending_written = true;
  }

  // The files are replaced together so that the flushes that make them
  // durable are shared rather than paid per file; each is still replaced
  // through its temporary sibling, in path order, and is recorded as settled
  // once it is in place.
  std::vector<FileWrite> writes;
  writes.reserve(plan.to_write.size());
  for (const std::string& path : plan.to_write) writes.push_back({path, contents.at(path)});
  if (auto written = dir.write_files(writes, progress.settled); !written) {
    return fail(std::move(written).error());
  }
  for (const std::string& path : plan.to_delete) {
    if (auto removed = dir.remove_file(path); !removed) return fail(std::move(removed).error());
    progress.deleted.push_back(path);
    dir.prune_above(path);
  }

  FileHashes record = std::move(fresh);
  if (hook) {
    if (auto ran = run_post_emit_hook(*hook, output_dir); !ran) return fail(std::move(ran).error());
    Rehashed rehashed = rehash_after_hook(dir, record);
    // The files as the hook left them join the record before the manifest.
    bool reformatted = false;
    for (const auto& [path, hash] : rehashed.files) {
      if (hash != record.at(path)) reformatted = add_pending(pending, path, hash) || reformatted;
    }
    if (reformatted) {
      if (auto noted = write_pending(dir, pending); !noted) return fail(std::move(noted).error());
      pending_written = true;
    }
    record = std::move(rehashed.files);
    for (std::string& w : rehashed.warnings) plan.outcome.warnings.push_back(std::move(w));
  }
  QM_TRY_VOID(write_manifest(dir, record, source, generated_at, language));
  remove_leftovers(dir, left, contents, old);
  if (pending_written || !left.empty()) remove_pending(dir);
  return std::move(plan.outcome);
}

}  // namespace quillmere
