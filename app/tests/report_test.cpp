// The text report, the JSON status object and check's status object.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "lib/report.h"

namespace quillmere {
namespace {

// Concatenates, in order, the text of every line sent to one stream. Each line's text carries its
// own newline, so the result compares as whole output.
std::string stream_text(const std::vector<ReportLine>& lines, ReportStream stream) {
  std::string out;
  for (const auto& line : lines)
    if (line.stream == stream) out += line.text;
  return out;
}

TEST(Report, TextForm) {
  // One report expectation: the outcome, whether it is a dry run, and the exact text expected on
  // each stream.
  struct Case {
    Outcome outcome;
    bool dry_run;
    const char* out;
    const char* err;
  };
  // An Outcome's fields are in the order written, deleted, blocked, unchanged, warnings, as the
  // summaries show: the fifth case has 2 written, 1 deleted, 1 blocked, 1 unchanged. Unchanged
  // files are only counted, never listed.
  const Case cases[] = {
      {{}, false, "0 written, 0 deleted, 0 blocked, 0 unchanged\n", ""},
      {{{}, {}, {}, {"a", "b", "c", "d", "e", "f", "g"}, {}},
       true,
       "0 written, 0 deleted, 0 blocked, 7 unchanged\n",
       ""},
      {{{"client/models/pet.py"}, {}, {}, {"x", "y", "z"}, {}},
       false,
       "  + write client/models/pet.py\n1 written, 0 deleted, 0 blocked, 3 unchanged\n",
       ""},
      {{{"client/models/pet.py"}, {}, {}, {"x", "y", "z"}, {}},
       true,
       "  + would write client/models/pet.py\n1 written, 0 deleted, 0 blocked, 3 unchanged\n",
       ""},
      {{{"a", "b"}, {"old.py"}, {"hand.py"}, {"u"}, {"post-emit hook removed x; dropped from manifest"}},
       true,
       "  + would write a\n  + would write b\n  - would delete old.py\n"
       "  ! hand.py (hand-edited; needs --force)\n2 written, 1 deleted, 1 blocked, 1 unchanged\n",
       "  warning: post-emit hook removed x; dropped from manifest\n"},
      // A refused write wrote and deleted nothing: its plan reads as a dry
      // run's would.
      {{{"new.py"}, {"gone"}, {"h1", "h2"}, {}, {"w1", "w2"}},
       false,
       "  + would write new.py\n  - would delete gone\n  ! h1 (hand-edited; needs --force)\n"
       "  ! h2 (hand-edited; needs --force)\n1 written, 1 deleted, 2 blocked, 0 unchanged\n",
       "  warning: w1\n  warning: w2\n"},
  };
  for (const auto& c : cases) {
    const auto lines = report_lines(c.outcome, c.dry_run);
    EXPECT_EQ(stream_text(lines, ReportStream::Out), c.out);
    EXPECT_EQ(stream_text(lines, ReportStream::Err), c.err);
    // The summary is the last line printed.
    ASSERT_FALSE(lines.empty());
    // Warnings go to the error stream before the summary, so the final line must be on standard
    // output.
    EXPECT_EQ(lines.back().stream, ReportStream::Out);
  }
}

// Several targets: each list target after target, and "would" only for the
// entries of a target that was refused or in a dry run.
TEST(Report, TargetsReportTogether) {
  // Lines are grouped by kind across targets, all writes, then all deletes, then blocked entries,
  // with targets in their given order inside each group.
  const Outcome targets[] = {
      {{"py/a.py"}, {"py/old.py"}, {"py/hand.py"}, {"py/u.py"}, {"py warning"}},
      {{"ts/a.ts", "ts/b.ts"}, {"ts/old.ts"}, {}, {}, {"ts warning"}},
  };
  auto lines = report_lines(targets, false);
  EXPECT_EQ(stream_text(lines, ReportStream::Out),
            "  + would write py/a.py\n  + write ts/a.ts\n  + write ts/b.ts\n"
            "  - would delete py/old.py\n  - delete ts/old.ts\n"
            "  ! py/hand.py (hand-edited; needs --force)\n3 written, 2 deleted, 1 blocked, 1 unchanged\n");
  EXPECT_EQ(stream_text(lines, ReportStream::Err), "  warning: py warning\n  warning: ts warning\n");
  // In a dry run every target reads as would, so no plain write or delete line remains.
  lines = report_lines(targets, true);
  EXPECT_EQ(stream_text(lines, ReportStream::Out).find("  + write"), std::string::npos);
  EXPECT_EQ(stream_text(lines, ReportStream::Out).find("  - delete"), std::string::npos);
  // merged_outcome concatenates each field target by target, keeping the order of the targets.
  EXPECT_EQ(merged_outcome(targets),
            (Outcome{{"py/a.py", "ts/a.ts", "ts/b.ts"}, {"py/old.py", "ts/old.ts"}, {"py/hand.py"},
                     {"py/u.py"}, {"py warning", "ts warning"}}));
}

TEST(Report, JsonStatus) {
  // Keys come out in alphabetical order, and errors is an empty array in every case here. Status
  // becomes blocked when a file is blocked, even with nothing else changed.
  const std::pair<Outcome, const char*> cases[] = {
      {{}, "{\"blocked\":[],\"changed\":[],\"deleted\":[],\"errors\":[],\"status\":\"ok\",\"warnings\":[]}\n"},
      {{{"a.py", "b.py"}, {"c.py"}, {}, {"u.py"}, {"w"}},
       "{\"blocked\":[],\"changed\":[\"a.py\",\"b.py\"],\"deleted\":[\"c.py\"],\"errors\":[],"
       "\"status\":\"ok\",\"warnings\":[\"w\"]}\n"},
      {{{}, {}, {"h.py"}, {}, {}},
       "{\"blocked\":[\"h.py\"],\"changed\":[],\"deleted\":[],\"errors\":[],\"status\":\"blocked\","
       "\"warnings\":[]}\n"},
      // JSON escapes for quotes, backslashes and controls; the rest as is.
      {{{"q\"b\\s\n\x01/é"}, {}, {}, {}, {}},
       "{\"blocked\":[],\"changed\":[\"q\\\"b\\\\s\\n\\u0001/é\"],\"deleted\":[],\"errors\":[],"
       "\"status\":\"ok\",\"warnings\":[]}\n"},
  };
  for (const auto& [outcome, expected] : cases) EXPECT_EQ(json_status(outcome), expected);
}

TEST(Report, CheckStatus) {
  // The wording has no singular form: one operation still reads 1 operations.
  EXPECT_EQ(check_text(1, 0), "ok: 1 operations, 0 schemas\n");
  EXPECT_EQ(check_text(3, 5), "ok: 3 operations, 5 schemas\n");
  EXPECT_EQ(check_json(3, 5), "{\"operations\":3,\"schemas\":5,\"status\":\"ok\"}\n");
  // Large counts are written as plain integers, with no separators.
  EXPECT_EQ(check_json(0, 1234567), "{\"operations\":0,\"schemas\":1234567,\"status\":\"ok\"}\n");
}

// A report that cannot be written (standard output on a full device) is an
// error, in either form, not a silent success.
TEST(Report, UnwritableStandardOutputIsAnError) {
  // Every write to /dev/full fails, which gives a standard output that accepts nothing; the test
  // skips where the device is absent.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  Outcome outcome;
  outcome.written = {"a.py"};
  // Flushing before swapping descriptors keeps earlier buffered output off the full device. The
  // saved duplicate lets the real standard output be restored afterwards.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::dup2(full, STDOUT_FILENO);
  const Status text = print_report(outcome, false, false);
  const Status json = print_report(outcome, true, false);
  // Flushing again drains whatever print_report left buffered while the descriptor still points at
  // the full device. clearerr then drops the error flag, so the test runner's later output is
  // unaffected.
  std::fflush(stdout);
  std::clearerr(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(full);
  for (const Status* status : {&text, &json}) {
    ASSERT_FALSE(status->has_value());
    // rfind at position 0 checks for a prefix only, leaving the system's error text free.
    EXPECT_EQ(status->error().display().rfind("I/O error at standard output: ", 0), 0u)
        << status->error().display();
    // Exit code 3 is the one I/O errors carry on the command-line roads too.
    EXPECT_EQ(status->error().exit_code(), 3);
  }
}

}  // namespace
}  // namespace quillmere
