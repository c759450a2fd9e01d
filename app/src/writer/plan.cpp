#include "writer/plan.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "writer/output_dir.h"
#include "writer/relative_path.h"

namespace quillmere {

std::string outside_entry_warning(std::string_view path) {
  return "manifest entry " + debug_string(path) +
         " is not a relative path inside the output directory; left alone";
}

namespace {

// The first name of a generated path, its temporary sibling's included, that
// is longer than `limit`; none when all fit.
std::optional<ImpossiblePath> overlong_name(std::string_view path, std::size_t limit) {
  const auto parts = path_components(path);
  std::size_t end = 0;
  for (const std::string_view part : parts) {
    end += part.size();
    if (part.size() > limit) return ImpossiblePath{std::string(path.substr(0, end)), ENAMETOOLONG};
    ++end;
  }
  const std::string temp = temporary_name(parts.back());
  if (temp.size() <= limit) return std::nullopt;
  std::string at(path.substr(0, path.size() - parts.back().size()));
  at += temp;
  return ImpossiblePath{std::move(at), ENAMETOOLONG};
}

}  // namespace

WritePlan plan_changes(const OutputDir& dir, const FileHashes& fresh, const FileHashes& old,
                       const PendingHashes& pending, bool force) {
  // Whether the file on disk is one the generator left at `path`.
  const auto generators = [&](const std::string& path, const DiskFile& disk) {
    if (disk.state != DiskFile::State::Present) return false;
    const auto recorded = old.find(path);
    return (recorded != old.end() && recorded->second == disk.sha256) ||
           is_pending(pending, path, disk.sha256);
  };
  WritePlan plan;
  Outcome& outcome = plan.outcome;
  DirHandles handles(dir);
  for (const auto& [path, fresh_hash] : fresh) {
    const DiskFile disk = dir.hash_file(path, handles);
    if (disk.state == DiskFile::State::Impossible) {
      plan.impossible.push_back({disk.at, disk.error});
      continue;
    }
    if (disk.state == DiskFile::State::Present && disk.sha256 == fresh_hash) {
      outcome.unchanged.push_back(path);
      continue;
    }
    if (disk.state != DiskFile::State::Missing && !generators(path, disk) && !force) {
      outcome.blocked.push_back(path);
    } else if (auto overlong = overlong_name(path, dir.name_limit())) {
      // Caught here too when the output directory does not exist yet (a dry
      // run), or when only the temporary sibling's name is too long.
      plan.impossible.push_back(std::move(*overlong));
    } else {
      plan.to_write.push_back(path);
    }
  }
  for (const auto& [path, recorded_hash] : old) {
    if (fresh.count(path) != 0) continue;
    if (!is_contained_path(path)) {
      outcome.warnings.push_back(outside_entry_warning(path));
      continue;
    }
    if (is_reserved_path(path)) {
      outcome.warnings.push_back("manifest entry " + debug_string(path) +
                                 " names the writer's own manifest or lock file; left alone");
      continue;
    }
    const DiskFile disk = dir.hash_file(path, handles);
    if (disk.state == DiskFile::State::Missing || disk.state == DiskFile::State::Impossible) {
      continue;
    }
    if (generators(path, disk) || force) {
      plan.to_delete.push_back(path);
    } else {
      outcome.blocked.push_back(path);
    }
  }
  // Paths only a write cut short knew of: its own files go, anything else
  // there is left alone (with force too: it was never recorded).
  bool pending_deletes = false;
  for (const auto& [path, hashes] : pending) {
    if (fresh.count(path) != 0 || old.count(path) != 0) continue;
    const DiskFile disk = dir.hash_file(path, handles);
    if (generators(path, disk)) {
      plan.to_delete.push_back(path);
      pending_deletes = true;
    }
  }
  // The passes walk byte-ordered maps, so `to_write` and `unchanged` are
  // sorted already; `blocked` and `to_delete` merge two passes each.
  std::sort(outcome.blocked.begin(), outcome.blocked.end());
  if (pending_deletes) std::sort(plan.to_delete.begin(), plan.to_delete.end());
  outcome.written = plan.to_write;
  outcome.deleted = plan.to_delete;
  return plan;
}

}  // namespace quillmere
