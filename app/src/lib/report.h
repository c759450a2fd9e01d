#pragma once
// What a run tells the user once it has written (or planned) its files: the
// text report or the JSON status object, and check's own status object.
// Everything here builds text; print_report and print_check_status only
// hand that text to the console.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/error.h"
#include "writer/outcome.h"

namespace quillmere {

enum class ReportStream : unsigned char { Out, Err };

struct ReportLine {
  ReportStream stream = ReportStream::Out;
  std::string text;  // with its line end
  friend bool operator==(const ReportLine&, const ReportLine&) = default;
};

// The text report, line by line in printing order: the written, deleted and
// blocked entries and the summary on standard output, the warnings on
// standard error (between the entries and the summary).  `targets` holds
// each target's outcome in the order of the run, its paths as reported;
// every list is printed target after target.  Written and deleted entries
// read "would write" and "would delete" in a dry run and for a target whose
// write was refused (it blocked files), since nothing of it was written.
std::vector<ReportLine> report_lines(std::span<const Outcome> targets, bool dry_run);
std::vector<ReportLine> report_lines(const Outcome& outcome, bool dry_run);

// The targets' outcomes as one: each list holds the targets' entries in
// their order.
Outcome merged_outcome(std::span<const Outcome> targets);

// The JSON status object, compact with sorted keys, and its line end.
std::string json_status(const Outcome& outcome);

// check's result: "ok: N operations, M schemas" or, with json, the compact
// object {"operations":N,"schemas":M,"status":"ok"}; each with a line end.
std::string check_text(std::size_t operations, std::size_t schemas);
std::string check_json(std::size_t operations, std::size_t schemas);

// Writes `text` to standard output and flushes it.  A failed write (a full
// disk, a closed descriptor) is an Io error naming "standard output", so
// output that never arrived is not reported as success.
[[nodiscard]] Status write_stdout(std::string_view text);

// Prints the report of a run: the JSON status with `json`, else the text
// report.  A report that cannot reach standard output is the Io error of
// write_stdout: the files are written, but a run whose status never arrived
// must not end as a plain success.
[[nodiscard]] Status print_report(std::span<const Outcome> targets, bool json, bool dry_run);
[[nodiscard]] Status print_report(const Outcome& outcome, bool json, bool dry_run);

}  // namespace quillmere
