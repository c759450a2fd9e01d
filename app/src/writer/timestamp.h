#pragma once
// UTC instants as stored in the manifest, and their RFC 3339 text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

struct Timestamp {
  std::int64_t seconds = 0;     // since the Unix epoch, UTC
  std::uint32_t nanoseconds = 0;  // 0 to 999'999'999
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// The current time from the system clock.
Timestamp timestamp_now();

// "2025-01-31T08:05:09Z"; a non-zero nanosecond part is written after a "."
// with its trailing zeros removed ("...09.25Z").
std::string rfc3339_text(Timestamp t);

// Reads "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" (the "T" and "Z" in
// either case) into the instant it names; none for anything else, including
// impossible dates.
std::optional<Timestamp> parse_rfc3339(std::string_view text);

}  // namespace quillmere
