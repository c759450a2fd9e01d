/*
 * Turns the Outcome lists of one or more targets into report text and hands that text to the
 * console. report_lines orders the text report by kind of entry across all targets and tags each
 * line with its stream. print_report collects the standard-output lines and writes them out before
 * each standard-error line. For JSON output, several targets are first folded into one Outcome by
 * merged_outcome, and json_status then writes its fixed key order. write_stdout is the one place
 * where a failed console write becomes an error.
 */
#include "lib/report.h"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "quillmere/core/json_text.h"

namespace quillmere {
namespace {

// Writes a JSON array of strings with commas only between items; an empty list gives "[]".
void append_string_array(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, items[i]);
  }
  out += ']';
}

}  // namespace

std::vector<ReportLine> report_lines(std::span<const Outcome> targets, bool dry_run) {
  std::vector<ReportLine> lines;
  // The prefix is chosen per target, not per run: in a non-dry run of two targets where only the
  // second blocked a file, the first target's entries read "write" and the second's read "would
  // write".
  const auto would = [dry_run](const Outcome& target) {
    return std::string(dry_run || !target.blocked.empty() ? "would " : "");
  };
  for (const Outcome& target : targets) {
    for (const auto& path : target.written) {
      lines.push_back({ReportStream::Out, "  + " + would(target) + "write " + path + "\n"});
    }
  }
  for (const Outcome& target : targets) {
    for (const auto& path : target.deleted) {
      lines.push_back({ReportStream::Out, "  - " + would(target) + "delete " + path + "\n"});
    }
  }
  // Totals of written, deleted, blocked and unchanged paths across all targets, in the order of
  // the summary line; unchanged paths are only counted, never listed.
  std::size_t counts[4] = {};
  for (const Outcome& target : targets) {
    for (const auto& path : target.blocked) {
      lines.push_back({ReportStream::Out, "  ! " + path + " (hand-edited; needs --force)\n"});
    }
    counts[0] += target.written.size();
    counts[1] += target.deleted.size();
    counts[2] += target.blocked.size();
    counts[3] += target.unchanged.size();
  }
  // Warnings come after every entry line and before the summary, so print_report writes the
  // collected entries to standard output before the first warning goes out.
  for (const Outcome& target : targets) {
    for (const auto& warning : target.warnings) {
      lines.push_back({ReportStream::Err, "  warning: " + warning + "\n"});
    }
  }
  lines.push_back({ReportStream::Out,
                   fmt::format("{} written, {} deleted, {} blocked, {} unchanged\n", counts[0],
                               counts[1], counts[2], counts[3])});
  return lines;
}

std::vector<ReportLine> report_lines(const Outcome& outcome, bool dry_run) {
  return report_lines(std::span<const Outcome>(&outcome, 1), dry_run);
}

Outcome merged_outcome(std::span<const Outcome> targets) {
  Outcome merged;
  const auto append = [](std::vector<std::string>& into, const std::vector<std::string>& from) {
    into.insert(into.end(), from.begin(), from.end());
  };
  for (const Outcome& target : targets) {
    append(merged.written, target.written);
    append(merged.deleted, target.deleted);
    append(merged.blocked, target.blocked);
    append(merged.unchanged, target.unchanged);
    append(merged.warnings, target.warnings);
  }
  return merged;
}

std::string json_status(const Outcome& outcome) {
  std::string out = "{\"blocked\":";
  append_string_array(out, outcome.blocked);
  out += ",\"changed\":";
  append_string_array(out, outcome.written);
  out += ",\"deleted\":";
  append_string_array(out, outcome.deleted);
  // The keys are written by hand in ascending order. "errors" is always an empty array here, and
  // "status" depends only on whether anything was blocked.
  out += ",\"errors\":[],\"status\":";
  out += outcome.blocked.empty() ? "\"ok\"" : "\"blocked\"";
  out += ",\"warnings\":";
  append_string_array(out, outcome.warnings);
  out += "}\n";
  return out;
}

std::string check_text(std::size_t operations, std::size_t schemas) {
  return fmt::format("ok: {} operations, {} schemas\n", operations, schemas);
}

std::string check_json(std::size_t operations, std::size_t schemas) {
  return fmt::format("{{\"operations\":{},\"schemas\":{},\"status\":\"ok\"}}\n", operations,
                     schemas);
}

// errno is cleared first so that a short write which sets no errno is still reported, as EIO.
// clearerr resets the stream's error flag so that a later write is not failed by this one.
Status write_stdout(std::string_view text) {
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  if (written != text.size() || std::fflush(stdout) != 0) {
    const int error = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    return CoreError::io_errno("standard output", error);
  }
  return Ok{};
}

Status print_report(const Outcome& outcome, bool json, bool dry_run) {
  return print_report(std::span<const Outcome>(&outcome, 1), json, dry_run);
}

Status print_report(std::span<const Outcome> targets, bool json, bool dry_run) {
  if (json) {
    // A single target's outcome is printed as it is, without building a merged copy.
    if (targets.size() == 1) return write_stdout(json_status(targets.front()));
    return write_stdout(json_status(merged_outcome(targets)));
  }
  std::string out;
  // Consecutive standard-output lines are collected in out; for example, lines Out, Out, Err, Out
  // give one write of two lines, then the warning, then a final write of the last line.
  for (const auto& line : report_lines(targets, dry_run)) {
    if (line.stream == ReportStream::Out) {
      out += line.text;
      continue;
    }
    // Standard output first, so the two streams interleave in printing
    // order on a shared terminal.
    QM_TRY_VOID(write_stdout(out));
    out.clear();
    // The write to standard error is not checked; only a failure on standard output fails the
    // report.
    std::fwrite(line.text.data(), 1, line.text.size(), stderr);
    std::fflush(stderr);
  }
  return write_stdout(out);
}

}  // namespace quillmere
