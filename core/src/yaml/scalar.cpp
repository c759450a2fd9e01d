/*
 * Resolves scalar texts by the core schema: each public resolve function tests a text against one
 * kind, and resolve_plain picks among them by the first character, trying null, bool, integer and
 * then float before falling back to the string. Integers outside every integer range are not
 * refused but become the nearest double. Octal digits are first rewritten as hex, because
 * from_chars reads doubles only in decimal or hex. A decimal float that from_chars reports out of
 * range is settled as infinity or zero by decimal_overflows.
 */
#include "yaml/scalar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace quillmere::yaml {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_oct(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// An empty text never matches, so a lone sign or a bare "0x" prefix is not read as a number.
template <class Pred>
bool all_of(std::string_view s, Pred p) {
  if (s.empty()) return false;
  for (char c : s)
    if (!p(c)) return false;
  return true;
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool matches_decimal_float(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t int_digits = 0;
  while (i < s.size() && is_digit(s[i])) { ++i; ++int_digits; }
  std::size_t frac_digits = 0;
  bool dot = false;
  if (i < s.size() && s[i] == '.') {
    dot = true;
    ++i;
    while (i < s.size() && is_digit(s[i])) { ++i; ++frac_digits; }
  }
  // At least one digit must appear on one side of the dot, so ".", "-." and "e5" are refused.
  if (int_digits == 0 && (!dot || frac_digits == 0)) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) { ++i; ++exp_digits; }
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

// Whether a matched decimal float text that from_chars reports out of range
// is too large (infinity) rather than too small (zero): the power of ten of
// its first non-zero digit plus its exponent decides.
bool decimal_overflows(std::string_view s) {
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  const std::size_t mantissa_end = std::min(s.find_first_of("eE"), s.size());
  const std::size_t dot = std::min(s.find('.'), mantissa_end);
  long long lead = 0;
  for (std::size_t j = i; j < mantissa_end; ++j) {
    if (s[j] == '.' || s[j] == '0') continue;
    // For "0.001e-400", the dot is at 1 and the first non-zero digit at 4, so lead is -3; with exp
    // -400 the sum is negative and the value is zero. For "1e400", lead is 0 and exp is 400,
    // giving infinity.
    lead = j < dot ? static_cast<long long>(dot - j) - 1 : -static_cast<long long>(j - dot);
    break;
  }
  long long exp = 0;
  if (mantissa_end < s.size()) {
    std::size_t j = mantissa_end + 1;
    bool neg = false;
    if (s[j] == '-' || s[j] == '+') { neg = s[j] == '-'; ++j; }
    for (; j < s.size(); ++j)
      if (exp < 1'000'000'000) exp = exp * 10 + (s[j] - '0');
    if (neg) exp = -exp;
  }
  return lead + exp > 0;
}

double parse_decimal_double(std::string_view s) {
  const bool neg = s[0] == '-';
  // The sign is stripped because from_chars refuses a leading '+', and it is applied afterwards,
  // so "-1e-400" gives -0.0.
  std::string_view body = (s[0] == '-' || s[0] == '+') ? s.substr(1) : s;
  double d = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), d);
  if (ec == std::errc::result_out_of_range) {
    d = decimal_overflows(s) ? std::numeric_limits<double>::infinity() : 0.0;
  }
  (void)ptr;
  return neg ? -d : d;
}

// Octal digits as hexadecimal digits of the same value, for from_chars.
std::string octal_to_hex(std::string_view oct) {
  std::string bits;
  bits.reserve(oct.size() * 3 + 3);
  for (char c : oct) {
    int v = c - '0';
    bits += (v & 4) ? '1' : '0';
    bits += (v & 2) ? '1' : '0';
    bits += (v & 1) ? '1' : '0';
  }
  while (bits.size() % 4 != 0) bits.insert(bits.begin(), '0');
  std::string hex;
  for (std::size_t i = 0; i < bits.size(); i += 4) {
    int v = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 + (bits[i + 3] - '0');
    hex += "0123456789abcdef"[v];
  }
  return hex;
}

double parse_hex_double(std::string_view hex) {
  double d = 0;
  auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), d, std::chars_format::hex);
  (void)ptr;
  // Hex digits carry no sign here, so an out-of-range result can only be too large.
  if (ec == std::errc::result_out_of_range) d = std::numeric_limits<double>::infinity();
  return d;
}

std::optional<DocumentValue> unsigned_or_double(std::string_view digits, int base) {
  std::uint64_t u = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), u, base);
  (void)ptr;
  // Any other error means overflow, since the digits were checked: "18446744073709551616" becomes
  // the double 1.8446744073709552e19.
  if (ec == std::errc()) return DocumentValue(u);
  // Outside every integer range: the nearest double.
  if (base == 10) return DocumentValue(parse_decimal_double(digits));
  if (base == 16) return DocumentValue(parse_hex_double(digits));
  return DocumentValue(parse_hex_double(octal_to_hex(digits)));
}

}  // namespace

std::optional<DocumentValue> resolve_null(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return DocumentValue();
  return std::nullopt;
}

std::optional<DocumentValue> resolve_bool(std::string_view s) {
  if (s == "true" || s == "True" || s == "TRUE") return DocumentValue(true);
  if (s == "false" || s == "False" || s == "FALSE") return DocumentValue(false);
  return std::nullopt;
}

std::optional<DocumentValue> resolve_int(std::string_view s) {
  // Only the lowercase prefixes "0o" and "0x" are taken; "0X1" falls through to the decimal check
  // and fails.
  if (s.size() > 2 && s[0] == '0' && s[1] == 'o') {
    auto digits = s.substr(2);
    if (!all_of(digits, is_oct)) return std::nullopt;
    return unsigned_or_double(digits, 8);
  }
  if (s.size() > 2 && s[0] == '0' && s[1] == 'x') {
    auto digits = s.substr(2);
    if (!all_of(digits, is_hex)) return std::nullopt;
    return unsigned_or_double(digits, 16);
  }
  const bool neg = !s.empty() && s[0] == '-';
  const bool signed_text = !s.empty() && (s[0] == '-' || s[0] == '+');
  auto digits = signed_text ? s.substr(1) : s;
  if (!all_of(digits, is_digit)) return std::nullopt;
  // Texts with no sign or with '+' are read as unsigned, so "+5" gives the unsigned value 5.
  if (!neg) return unsigned_or_double(digits, 10);
  std::int64_t i = 0;
  // The whole text, minus sign included, is parsed, so -9223372036854775808 fits in int64 although
  // its digits alone would not; "-0" gives the integer 0.
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
  (void)ptr;
  if (ec == std::errc()) return DocumentValue(i);
  return DocumentValue(parse_decimal_double(s));
}

std::optional<DocumentValue> resolve_float(std::string_view s) {
  if (s == ".inf" || s == ".Inf" || s == ".INF" || s == "+.inf" || s == "+.Inf" || s == "+.INF")
    return DocumentValue(std::numeric_limits<double>::infinity());
  if (s == "-.inf" || s == "-.Inf" || s == "-.INF")
    return DocumentValue(-std::numeric_limits<double>::infinity());
  if (s == ".nan" || s == ".NaN" || s == ".NAN")
    return DocumentValue(std::numeric_limits<double>::quiet_NaN());
  if (matches_decimal_float(s)) return DocumentValue(parse_decimal_double(s));
  // Integer texts, including the 0x and 0o forms, are accepted here as floats too.
  if (auto i = resolve_int(s)) {
    double d = 0;
    i->number_as_double(d);
    return DocumentValue(d);
  }
  return std::nullopt;
}

DocumentValue resolve_plain(std::string_view s) {
  if (s.empty()) return DocumentValue();
  switch (s[0]) {
    case '~': case 'n': case 'N':
      if (auto v = resolve_null(s)) return *v;
      break;
    case 't': case 'T': case 'f': case 'F':
      if (auto v = resolve_bool(s)) return *v;
      break;
    case '-': case '+': case '.':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      if (auto v = resolve_int(s)) return *v;
      // A text like "0x1g" that starts as hex or octal but failed as an integer cannot match the
      // float forms either, so it stays a string without trying them.
      if (s.size() > 1 && s[0] != '.' && (s[1] == 'x' || s[1] == 'o')) break;
      if (auto v = resolve_float(s)) return *v;
      break;
    default:
      break;
  }
  return DocumentValue(std::string(s));
}

}  // namespace quillmere::yaml
