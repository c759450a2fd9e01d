/*
 * Converts between a Timestamp (seconds and nanoseconds since the Unix epoch, UTC) and RFC 3339
 * text. Formatting splits the seconds into whole days and a time of day, turns the days into a
 * calendar date with civil_from_days and prints the fields. Parsing reads fixed-width fields with
 * digits and expect, checks their ranges, then folds date, time and offset back into seconds with
 * days_from_civil. Both directions use floor division, so instants before 1970 come out right.
 */
#include "writer/timestamp.h"

#include <chrono>
#include <cstdio>

namespace quillmere {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil), and its inverse.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // The count starts each year in March, so January and February belong to the previous year and
  // the leap day falls last. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080. era * 146097 adds 584388, so the sum is 719468, which the final subtraction cancels to
  // give day 0.
  y -= m <= 2;
  // Floor division: for negative years, subtracting 399 first makes era -1 cover years -400 to -1
  // rather than rounding toward zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of days_from_civil: z = 0 shifts to 719468 and comes back as year 1970, month 1, day
// 1.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  // Same floor division as above, so a negative z lands in the earlier era with a non-negative
  // doe.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // Months 1 and 2 were counted in the previous March-based year, so they get one year back here.
  return {y + (m <= 2), m, d};
}

bool leap_year(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12; parse_rfc3339 checks the month before it calls this.
  return m == 2 && leap_year(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<unsigned> digits(std::string_view text, std::size_t& pos, std::size_t count) {
  // Expects pos no greater than text.size(); a remainder shorter than `count` fails and leaves pos
  // where it was.
  if (text.size() - pos < count) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // pos advances only on success, so a failed read consumes nothing.
  pos += count;
  return value;
}

// Accepts `a`, or also `b` when one is given; the default NUL means there is no alternative.
bool expect(std::string_view text, std::size_t& pos, char a, char b = '\0') {
  if (pos >= text.size()) return false;
  if (text[pos] != a && (b == '\0' || text[pos] != b)) return false;
  ++pos;
  return true;
}

}  // namespace

Timestamp timestamp_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // Integer division truncates toward zero, so a clock before the epoch leaves a negative
  // remainder. The fix-up borrows one second: -1.5 s becomes seconds -2 with nanoseconds
  // 500'000'000.
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t rest = ns % 1'000'000'000;
  if (rest < 0) {
    rest += 1'000'000'000;
    --seconds;
  }
  return {seconds, static_cast<std::uint32_t>(rest)};
}

std::string rfc3339_text(Timestamp t) {
  // Same borrow for days: seconds -1 gives days -1 and secs 86399, printed as
  // 1969-12-31T23:59:59Z.
  std::int64_t days = t.seconds / 86400;
  std::int64_t secs = t.seconds % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  const Civil c = civil_from_days(days);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(c.year),
                c.month, c.day, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  std::string out = buf;
  if (t.nanoseconds != 0) {
    char frac[16];
    // %09u keeps the leading zeros, so 250'000'000 prints as 250000000 and trims to ".25". The
    // value is non-zero here, so trimming always stops at a non-zero digit before the view
    // empties. The modulo keeps an out-of-range field to nine digits.
    std::snprintf(frac, sizeof frac, "%09u", static_cast<unsigned>(t.nanoseconds % 1'000'000'000));
    std::string_view f = frac;
    while (f.back() == '0') f.remove_suffix(1);
    out += '.';
    out += f;
  }
  out += 'Z';
  return out;
}

std::optional<Timestamp> parse_rfc3339(std::string_view text) {
  std::size_t pos = 0;
  const auto year = digits(text, pos, 4);
  if (!year || !expect(text, pos, '-')) return std::nullopt;
  const auto month = digits(text, pos, 2);
  if (!month || !expect(text, pos, '-')) return std::nullopt;
  const auto day = digits(text, pos, 2);
  if (!day || !expect(text, pos, 'T', 't')) return std::nullopt;
  const auto hour = digits(text, pos, 2);
  if (!hour || !expect(text, pos, ':')) return std::nullopt;
  const auto minute = digits(text, pos, 2);
  if (!minute || !expect(text, pos, ':')) return std::nullopt;
  const auto second = digits(text, pos, 2);
  if (!second) return std::nullopt;
  // The month is tested before days_in_month indexes its table. A second of 60 passes as a leap
  // second, and day 29 is valid in February only in leap years.
  if (*month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month) ||
      *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  std::uint32_t nanos = 0;
  // The fraction is optional but takes any number of digits.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are below a nanosecond and dropped.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++count;
      ++pos;
    }
    // A "." with no digit after it is refused.
    if (count == 0) return std::nullopt;
    // Scales the digits up to nanoseconds: ".25" reads as 25 and is multiplied by 10 seven times
    // to give 250'000'000.
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (expect(text, pos, 'Z', 'z')) {
    offset = 0;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool negative = text[pos] == '-';
    ++pos;
    const auto oh = digits(text, pos, 2);
    if (!oh || !expect(text, pos, ':')) return std::nullopt;
    const auto om = digits(text, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    // The offset in seconds, subtracted below to reach UTC: 10:00:00+02:00 gives an offset of
    // 7200, so the result is 08:00:00 UTC.
    offset = (static_cast<std::int64_t>(*oh) * 60 + *om) * 60 * (negative ? -1 : 1);
  } else {
    return std::nullopt;
  }
  // Anything after the zone, such as trailing spaces, makes the whole text invalid.
  if (pos != text.size()) return std::nullopt;
  // A leap second (":60") is read as the last second of its minute.
  const unsigned sec = *second == 60 ? 59 : *second;
  const std::int64_t seconds = days_from_civil(*year, *month, *day) * 86400 +
                               static_cast<std::int64_t>(*hour) * 3600 + *minute * 60 + sec -
                               offset;
  return Timestamp{seconds, nanos};
}

}  // namespace quillmere
