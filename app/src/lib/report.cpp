#include "lib/report.h"

#include <cerrno>
#include <cstdio>

#include <fmt/format.h>

#include "quillmere/core/json_text.h"

namespace quillmere {
namespace {

void append_string_array(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ',';
    append_json_string(out, items[i]);
  }
  out += ']';
}

}  // namespace

std::vector<ReportLine> report_lines(const Outcome& outcome, bool dry_run) {
  const std::string would = dry_run ? "would " : "";
  std::vector<ReportLine> lines;
  for (const auto& path : outcome.written) {
    lines.push_back({ReportStream::Out, "  + " + would + "write " + path + "\n"});
  }
  for (const auto& path : outcome.deleted) {
    lines.push_back({ReportStream::Out, "  - " + would + "delete " + path + "\n"});
  }
  for (const auto& path : outcome.blocked) {
    lines.push_back({ReportStream::Out, "  ! " + path + " (hand-edited; needs --force)\n"});
  }
  for (const auto& warning : outcome.warnings) {
    lines.push_back({ReportStream::Err, "  warning: " + warning + "\n"});
  }
  lines.push_back({ReportStream::Out,
                   fmt::format("{} written, {} deleted, {} blocked, {} unchanged\n",
                               outcome.written.size(), outcome.deleted.size(),
                               outcome.blocked.size(), outcome.unchanged.size())});
  return lines;
}

std::string json_status(const Outcome& outcome) {
  std::string out = "{\"blocked\":";
  append_string_array(out, outcome.blocked);
  out += ",\"changed\":";
  append_string_array(out, outcome.written);
  out += ",\"deleted\":";
  append_string_array(out, outcome.deleted);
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
  if (json) return write_stdout(json_status(outcome));
  std::string out;
  for (const auto& line : report_lines(outcome, dry_run)) {
    if (line.stream == ReportStream::Out) {
      out += line.text;
      continue;
    }
    // Standard output first, so the two streams interleave in printing
    // order on a shared terminal.
    QM_TRY_VOID(write_stdout(out));
    out.clear();
    std::fwrite(line.text.data(), 1, line.text.size(), stderr);
    std::fflush(stderr);
  }
  return write_stdout(out);
}

}  // namespace quillmere
