/*
 * Two recursive-descent syntax checkers share PatternCursor. RustCheck models what Rust's regex
 * crate accepts and adds a compiled-size estimate. PyCheck models Python's re parser, including
 * group numbering, references, inline flags and look-behind widths. Each checker is built for one
 * pattern and run once; run() also checks that the whole pattern was consumed, plus conditions
 * that can only be settled at the end. The public entry points refuse invalid UTF-8 before
 * parsing. Two rewriters complete the file: rewrite_ecma_pattern turns ECMAScript spellings into
 * forms these engines read, and escape_python_set_warnings escapes set items that Python would
 * warn about.
 */
#include "models/regex_check.h"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "quillmere/core/python_syntax.h"
#include "quillmere/core/utf8.h"

namespace quillmere::python {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of 0x80 and above are parts of multi-byte UTF-8 sequences.
bool is_ascii(char c) { return static_cast<unsigned char>(c) < 0x80; }
// Precondition: is_hex(c). OR-ing 0x20 folds upper case into lower case, so 'B' (0x42) becomes 'b'
// and gives 11.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// ---------------------------------------------------------------------------
// Rust's regex crate.

// The compiled-size estimate, in thousandths of the engine's limit (10 MiB)
// per copy of an item: measured on the largest classes of each kind (a
// Unicode word class fits a little over 200 times) and rounded up, so that
// what the estimate lets through the engine builds.
constexpr double kRustBudget = 1000.0;
constexpr double kWeightWordClass = 5.0;    // \w, \W, \p{..}, \P{..}
constexpr double kWeightNotDigit = 1.25;    // \D
constexpr double kWeightDigit = 0.5;        // \d
constexpr double kWeightSpaceClass = 0.2;   // \s, \S
constexpr double kWeightAnyChar = 0.12;     // ".", a negated set
constexpr double kWeightWideRange = 0.5;    // a range beyond ASCII
constexpr double kWeightSmall = 0.008;      // a character, an ASCII set
// Groups and sets nested deeper than this are refused outright.
constexpr std::size_t kRustNestLimit = 250;
// A counted repetition bound above 2^20 is refused in counted().
constexpr std::uint32_t kRustMaxRepeat = 1u << 20;

// The position of a checker in its pattern, and what both engines read the
// same way: in verbose mode, blanks and "#" comments up to the line's end
// are skipped.
class PatternCursor {
 protected:
  explicit PatternCursor(std::string_view p) : p_(p) {}

  std::string_view p_;
  std::size_t i_ = 0;

  bool at_end() const { return i_ >= p_.size(); }
  // Past the end, peek yields '\0', which matches none of the characters the callers test for.
  // This lets them look ahead without bounds checks.
  char peek(std::size_t ahead = 0) const { return i_ + ahead < p_.size() ? p_[i_ + ahead] : '\0'; }

  // A "#" comment stops at the newline; the next loop turn skips that newline as a blank.
  void skip_verbose(bool verbose) {
    if (!verbose) return;
    while (!at_end()) {
      const char c = p_[i_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++i_;
      } else if (c == '#') {
        while (!at_end() && p_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }
};

// Only the flags that change parsing (verbose) or the estimate (icase) are tracked.
struct RustFlags {
  bool verbose = false;
  bool icase = false;
};

class RustCheck : PatternCursor {
 public:
  explicit RustCheck(std::string_view p) : PatternCursor(p) {}

  bool run() {
    RustFlags flags;
    double weight = 0;
    if (!alternation(0, flags, weight)) return false;
    if (i_ != p_.size()) return false;  // a ")" that opened nothing
    // The estimate must stay below the budget. Example: \w costs 5, and \w{199} adds 5 × 198,
    // totalling 995, which is accepted. \w{200} totals 1000 and is refused.
    return weight < kRustBudget;
  }

 private:
  // Capture names seen so far; a repeated name is refused.
  std::set<std::string, std::less<>> names_;

  // Alternatives up to a ")" or the end; `weight` gains the estimate.
  bool alternation(std::size_t depth, RustFlags flags, double& weight) {
    // `flags` is a copy, so an inline "(?i)" inside a group changes only the rest of that group.
    if (depth > kRustNestLimit) return false;
    for (;;) {
      double last = 0;      // the estimate of the item a repetition applies to
      bool have_item = false;
      for (;;) {
        skip_verbose(flags.verbose);
        if (at_end() || peek() == '|' || peek() == ')') break;
        const char c = peek();
        if (c == '*' || c == '+' || c == '?' || c == '{') {
          // A quantifier with nothing before it in its branch is refused, as in "*a" or "a|+b".
          if (!have_item) return false;
          double times = 1;
          if (c == '{') {
            if (!counted(flags, times)) return false;
          } else {
            ++i_;
          }
          if (peek() == '?') ++i_;
          // One copy of the item is already counted, so only times − 1 copies are added. `last`
          // becomes the repeated item's cost, so a further quantifier multiplies the repeated
          // item. Example: \d{4} adds 0.5 × 3 to the 0.5 already counted, giving 2.0.
          weight += last * (times - 1);
          last *= times;
          continue;
        }
        double item = 0;
        if (c == '(') {
          if (!group(depth, flags, item)) return false;
          // (?flags) with no ":" sets the flags for the rest of the group.
          if (pending_flags_) {
            flags = *pending_flags_;
            pending_flags_.reset();
            continue;
          }
        } else if (c == '[') {
          ++i_;
          if (!set(depth + 1, flags, item)) return false;
        } else if (c == '\\') {
          if (!escape(flags, false, item, nullptr)) return false;
        } else if (c == '^' || c == '$') {
          ++i_;
        } else if (c == '.') {
          ++i_;
          item = kWeightAnyChar;
        } else {
          // A length of 0 marks a byte that starts no valid UTF-8 sequence.
          const std::size_t len = is_ascii(c) ? 1 : utf8::sequence_length(p_, i_);
          if (len == 0) return false;
          i_ += len;
          item = kWeightSmall;
        }
        weight += item;
        last = item;
        have_item = true;
      }
      // A ")" is left for group() to consume.
      if (at_end() || peek() == ')') return true;
      ++i_;  // "|"
    }
  }

  // Set by group() when it reads "(?flags)" with no body; alternation applies it and clears it at
  // once.
  std::optional<RustFlags> pending_flags_;

  // Fails when there are no digits, or when the value needs more than 32 bits.
  bool decimal(std::uint32_t& out) {
    const std::size_t start = i_;
    std::uint64_t value = 0;
    while (is_digit(peek())) {
      value = value * 10 + static_cast<std::uint64_t>(peek() - '0');
      if (value > 0xFFFFFFFFull) return false;
      ++i_;
    }
    out = static_cast<std::uint32_t>(value);
    return i_ > start;
  }

  // Blanks inside braces are skipped whether or not verbose mode is on.
  void skip_blanks() {
    while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') ++i_;
  }

  // {n}, {n,}, {n,m}, blanks allowed around the numbers.
  bool counted(const RustFlags&, double& times) {
    // Only digits may start the count. A "{" that opens no count therefore fails, and that makes
    // the whole pattern fail.
    ++i_;
    skip_blanks();
    std::uint32_t low = 0, high = 0;
    if (!decimal(low)) return false;
    skip_blanks();
    bool bounded = true;
    high = low;
    if (peek() == ',') {
      ++i_;
      skip_blanks();
      if (is_digit(peek())) {
        if (!decimal(high)) return false;
        skip_blanks();
      } else {
        bounded = false;
      }
    }
    if (peek() != '}') return false;
    ++i_;
    // A range such as {5,2} is refused.
    if (bounded && low > high) return false;
    if (low > kRustMaxRepeat || high > kRustMaxRepeat) return false;
    // A bounded count costs `high` copies, with at least 1 so that {0} still counts the item once.
    // An open count {n,} costs n + 1. Examples: {2,5} gives 5, {2,} gives 3, {0} gives 1.
    times = bounded ? std::max<double>(high, 1) : static_cast<double>(low) + 1;
    return true;
  }

  bool group(std::size_t depth, const RustFlags& outer, double& weight) {
    ++i_;  // "("
    RustFlags flags = outer;
    if (peek() == '?') {
      ++i_;
      // "(?<" followed by "=" or "!" is not a name. It falls to the flag loop, where "<" is no
      // flag letter, so look-behind is refused. Look-ahead "(?=" is refused the same way.
      const bool p_name = peek() == 'P' && peek(1) == '<';
      if (p_name || (peek() == '<' && peek(1) != '=' && peek(1) != '!')) {
        i_ += p_name ? 2 : 1;
        if (!capture_name()) return false;
      } else {
        // Flags, then ":" for a group or ")" for the rest of this one.
        std::set<char> seen;
        // `dangling` is true while a "-" still waits for its first flag; `any` is true once at
        // least one flag is read.
        bool negated = false, dangling = false, any = false;
        for (;;) {
          const char c = peek();
          if (c == ':' || c == ')') break;
          if (c == '-') {
            if (negated) return false;
            negated = true;
            dangling = true;
            ++i_;
            continue;
          }
          if (std::string_view("imsUuxR").find(c) == std::string_view::npos || c == '\0') return false;
          // Each flag letter may appear only once, so "(?ii)" is refused.
          if (!seen.insert(c).second) return false;
          // Without Unicode a class may match bytes that are no UTF-8, which
          // the engine refuses for str patterns in most uses: refused here.
          if (negated && c == 'u') return false;
          if (c == 'x') flags.verbose = !negated;
          if (c == 'i') flags.icase = !negated;
          dangling = false;
          any = true;
          ++i_;
        }
        // Refuses "(?i-)" (dangling), "(?)" and "(?-:". Allows "(?:", which has no flags and a
        // ":".
        if (dangling || (!any && (peek() != ':' || negated))) return false;
        if (peek() == ')') {
          ++i_;
          // "(?i)" applies to the rest of the enclosing group through pending_flags_.
          pending_flags_ = flags;
          return true;
        }
        ++i_;  // ":"
      }
    }
    if (!alternation(depth + 1, flags, weight)) return false;
    if (peek() != ')') return false;
    ++i_;
    return true;
  }

  // A capture name up to ">": a letter or "_", then letters, digits, "_",
  // ".", "[" and "]"; each name once.  Names beyond ASCII are refused here.
  bool capture_name() {
    // An empty name, or a name with no ">" after it, is refused.
    const std::size_t start = i_;
    while (!at_end() && peek() != '>') {
      const char c = peek();
      const bool first = i_ == start;
      const bool ok = is_ascii_letter(c) || c == '_' ||
                      (!first && (is_digit(c) || c == '.' || c == '[' || c == ']'));
      if (!ok) return false;
      ++i_;
    }
    if (at_end() || i_ == start) return false;
    const std::string_view name = p_.substr(start, i_ - start);
    ++i_;  // ">"
    // emplace reports false for a name already seen.
    return names_.emplace(name).second;
  }

  // A code point in braces, or exactly `digits` hex digits.
  bool code_point(std::size_t digits) {
    // The braced form takes any number of hex digits and stops as soon as the value passes
    // 0x10FFFF. The plain form needs exactly `digits` hex digits.
    std::uint32_t value = 0;
    if (peek() == '{') {
      ++i_;
      std::size_t n = 0;
      while (is_hex(peek())) {
        value = value * 16 + static_cast<std::uint32_t>(hex_value(peek()));
        if (value > 0x10FFFF) return false;
        ++i_;
        ++n;
      }
      if (n == 0 || peek() != '}') return false;
      ++i_;
    } else {
      for (std::size_t k = 0; k < digits; ++k) {
        if (!is_hex(peek())) return false;
        value = value * 16 + static_cast<std::uint32_t>(hex_value(peek()));
        ++i_;
      }
    }
    return value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  }

  // \p{name} and \pN: the names a Unicode-aware engine of the same tables
  // knows (RE2's: general categories and scripts); the looser spellings the
  // crate also takes are left to the other engine, which refuses them too.
  bool property() {
    // The name comes from braces, or is the one ASCII character after \p, as in \pL. Names
    // starting with "^", or holding anything but letters and "_", are refused. The remaining names
    // are accepted only if RE2 compiles "\p{name}".
    std::string name;
    if (peek() == '{') {
      const std::size_t close = p_.find('}', i_);
      if (close == std::string_view::npos) return false;
      name = std::string(p_.substr(i_ + 1, close - i_ - 1));
      i_ = close + 1;
    } else {
      if (at_end() || !is_ascii(peek())) return false;
      name = std::string(1, peek());
      ++i_;
    }
    if (name.empty() || name.front() == '^') return false;
    for (char c : name)
      if (!is_ascii_letter(c) && c != '_') return false;
    RE2::Options options;
    options.set_log_errors(false);
    return RE2("\\p{" + name + "}", options).ok();
  }

  // One escape; `literal` (when given) tells whether it stands for one
  // character (a possible range end).
  bool escape(const RustFlags&, bool in_set, double& weight, bool* literal) {
    // By default an escape is one literal character of small weight; is_class overrides both for
    // class escapes.
    ++i_;  // "\"
    if (at_end()) return false;
    const char c = peek();
    ++i_;
    weight = kWeightSmall;
    if (literal) *literal = true;
    const auto is_class = [&](double w) {
      weight = w;
      if (literal) *literal = false;
      return true;
    };
    switch (c) {
      case 'a': case 'f': case 't': case 'n': case 'r': case 'v': return true;
      case 'x': return code_point(2);
      case 'u': return code_point(4);
      case 'U': return code_point(8);
      case 'd': return is_class(kWeightDigit);
      case 'D': return is_class(kWeightNotDigit);
      case 's': case 'S': return is_class(kWeightSpaceClass);
      case 'w': case 'W': return is_class(kWeightWordClass);
      case 'p': case 'P': return property() && is_class(kWeightWordClass);
      // \b is a word boundary and costs nothing. It is refused in a set. Only the four braced
      // kinds may follow it.
      case 'b':
        if (in_set) return false;
        weight = 0;
        if (peek() == '{') {
          const std::size_t close = p_.find('}', i_);
          if (close == std::string_view::npos) return false;
          const std::string_view kind = p_.substr(i_ + 1, close - i_ - 1);
          if (kind != "start" && kind != "end" && kind != "start-half" && kind != "end-half") return false;
          i_ = close + 1;
        }
        return true;
      // Zero-width assertions cost nothing and are refused inside a set.
      case 'B': case 'A': case 'z': case '<': case '>':
        weight = 0;
        return !in_set;
      default: break;
    }
    // Any other ASCII character that is no letter or digit stands for
    // itself; letters, digits and everything beyond ASCII are refused.
    return is_ascii(c) && !is_ascii_letter(c) && !is_digit(c);
  }

  // Called at "[[:", so j skips "[:". If the name is not one of the 14 listed, i_ stays put and
  // set() reads the "[" as a nested set.
  bool posix_class() {
    static constexpr std::string_view kNames[] = {"alnum", "alpha", "ascii", "blank", "cntrl",
                                                  "digit", "graph", "lower", "print", "punct",
                                                  "space", "upper", "word",  "xdigit"};
    std::size_t j = i_ + 2;
    if (j < p_.size() && p_[j] == '^') ++j;
    const std::size_t close = p_.find(":]", j);
    if (close == std::string_view::npos) return false;
    const std::string_view name = p_.substr(j, close - j);
    if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
    i_ = close + 2;
    return true;
  }

  // A set after its "["; `weight` is the estimate of the whole set.
  bool set(std::size_t depth, const RustFlags& flags, double& weight) {
    // A "]" as the first item is a literal (tracked by `first`). Doubled "&&", "--" and "~~" are
    // set operators and cost nothing.
    if (depth > kRustNestLimit) return false;
    bool negated = false;
    if (peek() == '^') {
      negated = true;
      ++i_;
    }
    double sum = 0;
    bool first = true;
    for (;;) {
      if (flags.verbose) skip_blanks();
      if (at_end()) return false;
      char c = peek();
      if (c == ']' && !first) {
        ++i_;
        break;
      }
      first = false;
      if ((c == '&' || c == '-' || c == '~') && peek(1) == c) {
        i_ += 2;
        continue;
      }
      if (c == '[') {
        double inner = 0;
        if (peek(1) == ':' && posix_class()) {
          sum += kWeightSmall;
          continue;
        }
        ++i_;
        if (!set(depth + 1, flags, inner)) return false;
        sum += inner;
        continue;
      }
      // One item, possibly the start of a range.
      bool literal = true;
      char32_t low = 0;
      double item = kWeightSmall;
      if (!set_item(flags, literal, low, item)) return false;
      if (flags.verbose) skip_blanks();
      // "-" starts a range unless it is followed by "]", another "-", or the end of the pattern.
      if (peek() == '-' && peek(1) != ']' && peek(1) != '-' && i_ + 1 < p_.size()) {
        if (!literal) return false;  // [\w-a]: a class cannot bound a range
        ++i_;
        if (flags.verbose) skip_blanks();
        if (peek() == '[') return false;
        bool high_literal = true;
        char32_t high = 0;
        double ignored = 0;
        // A range end must be one character, not below the start, so [z-a] and [a-\d] are refused.
        if (!set_item(flags, high_literal, high, ignored) || !high_literal || high < low) return false;
        // A range is counted as wide if either end lies beyond ASCII.
        item = (low >= 0x80 || high >= 0x80) ? kWeightWideRange : kWeightSmall;
      }
      sum += item;
    }
    // A set never costs more than 1.1 word classes, which is 5.5. A negated set costs at least as
    // much as ".". Case folding doubles the cost, under the same cap. Examples: [a-z] costs 0.008,
    // or 0.016 with "i"; [^a] costs 0.12.
    weight = std::min(sum, kWeightWordClass * 1.1);
    if (negated) weight = std::max(weight, kWeightAnyChar);
    if (flags.icase) weight = std::min(weight * 2, kWeightWordClass * 1.1);
    return true;
  }

  // Class escapes report literal = false and value 0. A literal's value is used only to check
  // range order.
  bool set_item(const RustFlags& flags, bool& literal, char32_t& value, double& weight) {
    if (peek() == '\\') {
      const std::size_t start = i_;
      if (!escape(flags, true, weight, &literal)) return false;
      value = literal ? escaped_value(p_.substr(start, i_ - start)) : 0;
      return true;
    }
    literal = true;
    if (is_ascii(peek())) {
      value = static_cast<unsigned char>(peek());
      ++i_;
      return true;
    }
    if (utf8::sequence_length(p_, i_) == 0) return false;
    value = utf8::next(p_, i_);
    return true;
  }

  // The character a literal escape stands for.
  static char32_t escaped_value(std::string_view e) {
    // Hex digits are summed with the braces skipped, so "\x{41}" and "\x41" both give 0x41. An
    // escaped punctuation mark stands for itself.
    switch (e[1]) {
      case 'a': return 7;
      case 'f': return 12;
      case 't': return 9;
      case 'n': return 10;
      case 'r': return 13;
      case 'v': return 11;
      case 'x': case 'u': case 'U': {
        char32_t v = 0;
        for (char c : e.substr(2))
          if (is_hex(c)) v = v * 16 + static_cast<char32_t>(hex_value(c));
        return v;
      }
      default: return static_cast<unsigned char>(e[1]);
    }
  }
};

// ---------------------------------------------------------------------------
// Python's re.

constexpr std::uint64_t kPyMaxRepeat = 0xFFFFFFFFull;  // _sre.MAXREPEAT
// Groups nested deeper than this are refused.
constexpr std::size_t kPyNestLimit = 200;

// The least and greatest number of characters a part can match. kPyMaxRepeat stands for "no upper
// bound".
struct Width {
  std::uint64_t low = 0, high = 0;
};
// Both operands are at most 0xFFFFFFFF, so the sum cannot overflow before it is clamped.
std::uint64_t add_width(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kPyMaxRepeat); }
// The division test catches overflow before multiplying. Example: 3 × 5 gives 15, while any
// product past the cap gives the cap.
std::uint64_t mul_width(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kPyMaxRepeat / b ? kPyMaxRepeat : std::min(a * b, kPyMaxRepeat);
}

// None means no item yet in the branch; At is an anchor. Neither can be repeated, and a Repeat
// cannot be repeated again.
enum class PyItem { None, At, Repeat, Other };

class PyCheck : PatternCursor {
 public:
  explicit PyCheck(std::string_view p) : PatternCursor(p) {}

  // Condition groups such as (?(3)...) may name a group that opens later, so they are checked only
  // after the whole pattern is parsed.
  bool run() {
    Width w;
    if (!alternatives(0, false, w)) return false;
    if (i_ != p_.size()) return false;  // unbalanced parenthesis
    for (std::uint64_t g : condition_refs_)
      if (g >= groups_) return false;
    return true;
  }

 private:
  // groups_ is one more than the number of captures opened so far, so a group number g exists when
  // g < groups_.
  std::uint64_t groups_ = 1;  // group 0 is the whole match
  // Captures whose ")" has not yet been reached.
  std::set<std::uint64_t> open_;
  std::vector<std::pair<std::string, std::uint64_t>> names_;
  std::vector<std::uint64_t> condition_refs_;
  // Set by a global "(?x)"; it applies at every depth from then on.
  bool verbose_ = false;
  std::size_t lookbehind_ = 0;  // how deep inside look-behinds the parser is
  // Set when a reference is read while inside a look-behind.
  bool refs_in_lookbehind_ = false;
  // The letters "a" and "u" from every global flag group, accumulated across groups.
  std::string global_types_;


  std::optional<std::uint64_t> group_named(std::string_view name) const {
    for (const auto& [n, g] : names_)
      if (n == name) return g;
    return std::nullopt;
  }

  bool reference(std::uint64_t group) {
    // A reference to a group that is still open, such as "(a\1)", is refused.
    if (open_.contains(group)) return false;  // cannot refer to an open group
    if (lookbehind_ > 0) refs_in_lookbehind_ = true;
    return true;
  }

  // Alternatives (sre's _parse_sub); the width spans all of them.
  bool alternatives(std::size_t depth, bool verbose, Width& width) {
    // The width spans every branch. Example: "ab|c" gives {1, 2}.
    if (depth > kPyNestLimit) return false;
    bool first_branch = true;
    for (;;) {
      Width w;
      // Global flags are allowed only in the first branch of the whole pattern, and only before
      // any item.
      if (!sequence(depth, verbose, depth == 0 && first_branch, w)) return false;
      if (first_branch) {
        width = w;
      } else {
        width.low = std::min(width.low, w.low);
        width.high = std::max(width.high, w.high);
      }
      first_branch = false;
      if (peek() != '|') return true;
      ++i_;
    }
  }

  // One branch (sre's _parse).
  bool sequence(std::size_t depth, bool verbose, bool first, Width& width) {
    // `last_width` remembers the last item's width, so a quantifier can replace that item's share
    // of `width`.
    PyItem last = PyItem::None;
    Width last_width;
    bool any = false;
    for (;;) {
      if (verbose || verbose_) skip_verbose(true);
      if (at_end() || peek() == '|' || peek() == ')') return true;
      const char c = peek();
      if (c == '*' || c == '+' || c == '?' || c == '{') {
        std::uint64_t low = 0, high = 0;
        const std::size_t here = i_;
        ++i_;
        if (c == '?') {
          high = 1;
        } else if (c == '*') {
          high = kPyMaxRepeat;
        } else if (c == '+') {
          low = 1;
          high = kPyMaxRepeat;
        } else {
          // A "{" that opens no {m}, {m,}, {,n} or {m,n} is a literal.
          std::string lo, hi;
          // "{}" is a literal. "{,5}" has no low bound, so the low bound becomes 0.
          bool repeat = peek() != '}';
          if (repeat) {
            while (is_digit(peek())) lo += p_[i_++];
            if (peek() == ',') {
              ++i_;
              while (is_digit(peek())) hi += p_[i_++];
            } else {
              hi = lo;
            }
            repeat = peek() == '}';
          }
          if (!repeat) {
            // A "{" that opens no count is one literal character. i_ goes back to just after it,
            // so what followed is read again as ordinary characters, as in "a{1,x}".
            i_ = here + 1;
            last = PyItem::Other;
            last_width = {1, 1};
            width.low = add_width(width.low, 1);
            width.high = add_width(width.high, 1);
            any = true;
            continue;
          }
          ++i_;  // "}"
          high = kPyMaxRepeat;
          if (!lo.empty()) {
            // The length check keeps stoull from overflowing before the bound is compared.
            if (lo.size() > 10 || std::stoull(lo) >= kPyMaxRepeat) return false;
            low = std::stoull(lo);
          }
          if (!hi.empty()) {
            if (hi.size() > 10 || std::stoull(hi) >= kPyMaxRepeat) return false;
            high = std::stoull(hi);
            if (high < low) return false;
          }
        }
        if (last == PyItem::None || last == PyItem::At) return false;  // nothing to repeat
        if (last == PyItem::Repeat) return false;                      // multiple repeat
        if (peek() == '?' || peek() == '+') ++i_;  // lazy, possessive
        // Replace the last item's width by the repeated one.
        width.low = width.low - last_width.low + mul_width(last_width.low, low);
        width.high = width.high >= kPyMaxRepeat ? kPyMaxRepeat
                                                : add_width(width.high - last_width.high,
                                                            mul_width(last_width.high, high));
        last = PyItem::Repeat;
        continue;
      }
      Width w{1, 1};
      PyItem kind = PyItem::Other;
      if (c == '(') {
        bool flags_only = false;
        if (!group(depth, verbose, first && !any, w, flags_only)) return false;
        // A comment or global flag group adds no item, so `last` still names the previous one.
        if (flags_only) continue;
      } else if (c == '[') {
        ++i_;
        if (!set()) return false;
      } else if (c == '\\') {
        if (!escape(kind, w)) return false;
      } else if (c == '^' || c == '$') {
        ++i_;
        kind = PyItem::At;
        w = {0, 0};
      } else {
        const std::size_t len = is_ascii(c) ? 1 : utf8::sequence_length(p_, i_);
        if (len == 0) return false;
        i_ += len;
      }
      width.low = add_width(width.low, w.low);
      width.high = add_width(width.high, w.high);
      last = kind;
      last_width = w;
      any = true;
    }
  }

  bool group(std::size_t depth, bool verbose, bool first, Width& width, bool& flags_only) {
    ++i_;  // "("
    bool capture = true;
    std::string name;
    bool sub_verbose = verbose || verbose_;
    if (peek() == '?') {
      ++i_;
      if (at_end()) return false;
      const char c = p_[i_++];
      if (c == 'P') {
        if (peek() == '<') {
          ++i_;
          const std::size_t close = p_.find('>', i_);
          if (close == std::string_view::npos) return false;
          name = std::string(p_.substr(i_, close - i_));
          i_ = close + 1;
          // The name must pass is_identifier, and a repeated name is refused.
          if (!is_identifier(name)) return false;
          if (group_named(name)) return false;  // redefinition of group name
        } else if (peek() == '=') {
          ++i_;
          const std::size_t close = p_.find(')', i_);
          if (close == std::string_view::npos) return false;
          const std::string_view ref = p_.substr(i_, close - i_);
          i_ = close + 1;
          if (!is_identifier(ref)) return false;
          const auto g = group_named(ref);
          if (!g || !reference(*g)) return false;
          width = {0, kPyMaxRepeat};
          return true;
        } else {
          return false;
        }
      } else if (c == ':') {
        capture = false;
      } else if (c == '#') {
        // A comment ends at its first ")".
        const std::size_t close = p_.find(')', i_);
        if (close == std::string_view::npos) return false;
        i_ = close + 1;
        flags_only = true;  // a comment adds nothing
        return true;
      } else if (c == '=' || c == '!' || c == '<') {
        bool behind = false;
        if (c == '<') {
          if (peek() != '=' && peek() != '!') return false;
          ++i_;
          behind = true;
        }
        if (behind) ++lookbehind_;
        Width inner;
        // The reference flag is saved and cleared so the check below applies only to this
        // look-around. It is then merged back so an enclosing look-behind still sees the
        // reference.
        const bool refs_before = refs_in_lookbehind_;
        refs_in_lookbehind_ = false;
        const bool ok = alternatives(depth + 1, sub_verbose, inner);
        if (behind) --lookbehind_;
        if (!ok || peek() != ')') return false;
        ++i_;
        // A look-behind must have one width, and a group reference inside
        // one is refused here (sre measures it by the group's width).
        if (behind && (inner.low != inner.high || inner.high >= kPyMaxRepeat || refs_in_lookbehind_))
          return false;
        refs_in_lookbehind_ = refs_before || refs_in_lookbehind_;
        // A look-around matches no characters itself.
        width = {0, 0};
        return true;
      } else if (c == '(') {
        const std::size_t close = p_.find(')', i_);
        if (close == std::string_view::npos) return false;
        const std::string_view cond = p_.substr(i_, close - i_);
        i_ = close + 1;
        // A named condition must already be defined. A numeric one must be 1 to 10 digits, must
        // not be 0, and is checked at the end in run().
        if (is_identifier(cond)) {
          const auto g = group_named(cond);
          if (!g) return false;
        } else {
          if (cond.empty() || cond.size() > 10) return false;
          for (char d : cond)
            if (!is_digit(d)) return false;
          const std::uint64_t g = std::stoull(std::string(cond));
          if (g == 0) return false;
          condition_refs_.push_back(g);
        }
        // A conditional inside a look-behind is refused.
        if (lookbehind_ > 0) return false;
        Width yes, no;
        if (!sequence(depth + 1, sub_verbose, false, yes)) return false;
        if (peek() == '|') {
          ++i_;
          if (!sequence(depth + 1, sub_verbose, false, no)) return false;
          // A conditional allows only "yes" and "no" branches, so a third "|" is refused.
          if (peek() == '|') return false;
        }
        if (peek() != ')') return false;
        ++i_;
        // Without a "no" branch, `no` stays {0, 0}, so the low bound drops to 0.
        width = {std::min(yes.low, no.low), std::max(yes.high, no.high)};
        return true;
      } else if (c == '>') {
        // (?>...) is atomic and captures nothing.
        capture = false;
      } else if (std::string_view("aiLmsxtu-").find(c) != std::string_view::npos) {
        // i_ steps back so flags() reads the first flag letter again.
        --i_;
        bool global = false;
        if (!flags(global, sub_verbose)) return false;
        if (global) {
          if (!first) return false;  // global flags not at the start
          flags_only = true;
          return true;
        }
        capture = false;
      } else {
        return false;
      }
    }
    std::uint64_t g = 0;
    if (capture) {
      // Captures are numbered in the order their "(" appears, and stay open while their body is
      // parsed.
      g = groups_++;
      open_.insert(g);
      if (!name.empty()) names_.emplace_back(name, g);
    }
    if (!alternatives(depth + 1, sub_verbose, width)) return false;
    if (peek() != ')') return false;
    ++i_;
    if (capture) open_.erase(g);
    return true;
  }

  // Inline flags at p_[i_]: "(?aiLmsux)" sets them for the whole pattern
  // (`global`), "(?flags-flags:" for a group.
  bool flags(bool& global, bool& sub_verbose) {
    const auto type_flag = [](char c) { return c == 'a' || c == 'u' || c == 'L'; };
    std::string on, off;
    char c = p_[i_++];
    if (c != '-') {
      for (;;) {
        if (c == 'L' || c == 't') return false;  // no locale for str; TEMPLATE is deprecated
        on += c;
        int types = 0;
        for (char f : on) types += type_flag(f);
        // "a" and "u" together in one group are refused.
        if (types > 1 && !(on.find('a') == std::string::npos || on.find('u') == std::string::npos)) return false;
        if (at_end()) return false;
        c = p_[i_++];
        // ")" ends a global group, "-" starts the flags turned off, and ":" opens a scoped group.
        if (c == ')' || c == '-' || c == ':') break;
        if (std::string_view("aiLmsxtu").find(c) == std::string_view::npos) return false;
      }
    }
    if (c == ')') {
      global = true;
      if (on.find('x') != std::string::npos) verbose_ = true;
      // The pattern's own flags: ASCII and Unicode cannot both be set.
      for (char f : on)
        if (f == 'a' || f == 'u') global_types_ += f;
      // "a" and "u" are refused even when they come from separate global groups, as in "(?a)(?u)".
      return global_types_.find('a') == std::string::npos || global_types_.find('u') == std::string::npos;
    }
    if (c == '-') {
      if (at_end()) return false;
      c = p_[i_++];
      if (std::string_view("aiLmsxtu").find(c) == std::string_view::npos) return false;
      for (;;) {
        // Type flags and "t" cannot be turned off.
        if (type_flag(c) || c == 't') return false;
        off += c;
        if (at_end()) return false;
        c = p_[i_++];
        if (c == ':') break;
        if (std::string_view("aiLmsxtu").find(c) == std::string_view::npos) return false;
      }
    }
    if (c != ':') return false;
    // A flag both set and cleared, as in "(?i-i:x)", is refused.
    for (char f : on)
      if (off.find(f) != std::string::npos) return false;
    if (on.find('x') != std::string::npos) sub_verbose = true;
    if (off.find('x') != std::string::npos) sub_verbose = false;
    return true;
  }

  // \N{name}: a name Python's Unicode database knows (aliases too).
  static bool known_character_name(std::string_view name) {
    // ASCII letters are upper-cased, then the name is looked up in ICU, first as a character name
    // and then as an alias.
    std::string upper(name);
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    UErrorCode status = U_ZERO_ERROR;
    u_charFromName(U_UNICODE_CHAR_NAME, upper.c_str(), &status);
    if (U_SUCCESS(status)) return true;
    status = U_ZERO_ERROR;
    u_charFromName(U_CHAR_NAME_ALIAS, upper.c_str(), &status);
    return U_SUCCESS(status);
  }

  bool hex_digits(std::size_t n, std::uint64_t& value) {
    value = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (!is_hex(peek())) return false;
      value = value * 16 + static_cast<std::uint64_t>(hex_value(peek()));
      ++i_;
    }
    return true;
  }

  // The escapes a set and the pattern share; `done` when `c` was one.
  bool common_escape(char c, bool& done) {
    // Returns false only for a malformed shared escape. `done` set to false means the caller must
    // handle `c` itself.
    done = true;
    std::uint64_t value = 0;
    switch (c) {
      case 'a': case 'f': case 'n': case 'r': case 't': case 'v': case '\\': return true;
      case 'x': return hex_digits(2, value);
      case 'u': return hex_digits(4, value);
      case 'U': return hex_digits(8, value) && value <= 0x10FFFF;
      case 'N': {
        if (peek() != '{') return false;
        const std::size_t close = p_.find('}', i_ + 1);
        // "\N{}" is refused.
        if (close == std::string_view::npos || close == i_ + 1) return false;
        const std::string_view name = p_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        return utf8::valid(name) && known_character_name(name);
      }
      default: done = false; return true;
    }
  }

  bool escape(PyItem& kind, Width& width) {
    ++i_;  // "\"
    if (at_end()) return false;
    const char c = p_[i_++];
    if (c == 'A' || c == 'Z' || c == 'b' || c == 'B') {
      kind = PyItem::At;
      width = {0, 0};
      return true;
    }
    if (c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W') return true;
    bool done = false;
    if (!common_escape(c, done)) return false;
    if (done) return true;
    // \0 takes up to two more octal digits.
    if (c == '0') {
      for (int k = 0; k < 2 && is_octal(peek()); ++k) ++i_;
      return true;
    }
    if (is_digit(c)) {
      std::string digits(1, c);
      if (is_digit(peek())) {
        digits += p_[i_++];
        // Three octal digits form one character of value 0377 or less, as in \101. Otherwise one
        // or two digits name a group that must already exist, as in \12, which needs 12 groups.
        // The matched width is unknown.
        if (is_octal(digits[0]) && is_octal(digits[1]) && is_octal(peek())) {
          digits += p_[i_++];
          return std::stoul(digits, nullptr, 8) <= 0377;
        }
      }
      const std::uint64_t group = std::stoull(digits);
      if (group >= groups_) return false;  // invalid group reference
      width = {0, kPyMaxRepeat};
      return reference(group);
    }
    // An unknown ASCII letter escape, such as \q, is an error in re.
    if (is_ascii(c) && is_ascii_letter(c)) return false;  // bad escape
    // An escaped non-ASCII character is stepped over as its whole UTF-8 sequence.
    if (!is_ascii(c)) {
      --i_;
      const std::size_t len = utf8::sequence_length(p_, i_);
      if (len == 0) return false;
      i_ += len;
    }
    return true;
  }

  // A set after its "[" (sre's own loop, warnings included).
  bool set() {
    if (peek() == '[') return false;  // FutureWarning: possible nested set
    if (peek() == '^') ++i_;
    bool empty = true;
    for (;;) {
      if (at_end()) return false;
      const std::size_t item_start = i_;
      // A "]" as the first item is a literal.
      if (peek() == ']' && !empty) {
        ++i_;
        return true;
      }
      bool literal = true;
      if (!set_item(empty, literal)) return false;
      const std::string_view first_item = p_.substr(item_start, i_ - item_start);
      empty = false;
      if (peek() != '-') continue;
      ++i_;
      if (at_end()) return false;
      // A "-" just before "]" is a literal, as in [a-].
      if (peek() == ']') {
        ++i_;
        return true;
      }
      if (peek() == '-') return false;  // FutureWarning: possible set difference
      const std::size_t high_start = i_;
      bool high_literal = true;
      if (!set_item(false, high_literal)) return false;
      // A class escape cannot bound a range.
      if (!literal || !high_literal) return false;  // bad character range
      // A reversed range such as [z-a] is refused.
      if (value_of(p_.substr(high_start, i_ - high_start)) < value_of(first_item)) return false;
    }
  }

  bool set_item(bool empty, bool& literal) {
    const char c = peek();
    if (c != '\\') {
      // A doubled "-", "&", "~" or "|" is refused, except as the set's first item.
      if (!empty && (c == '-' || c == '&' || c == '~' || c == '|') && peek(1) == c) return false;
      const std::size_t len = is_ascii(c) ? 1 : utf8::sequence_length(p_, i_);
      if (len == 0) return false;
      i_ += len;
      literal = true;
      return true;
    }
    ++i_;
    if (at_end()) return false;
    const char e = p_[i_++];
    if (e == 'd' || e == 'D' || e == 's' || e == 'S' || e == 'w' || e == 'W') {
      literal = false;
      return true;
    }
    // In a set, \b is a backspace character, not a boundary.
    if (e == 'b') return true;  // a backspace inside a set
    bool done = false;
    if (!common_escape(e, done)) return false;
    if (done) return true;
    // An octal escape of up to three digits, 0377 or less.
    if (is_octal(e)) {
      std::string digits(1, e);
      for (int k = 0; k < 2 && is_octal(peek()); ++k) digits += p_[i_++];
      return std::stoul(digits, nullptr, 8) <= 0377;
    }
    // \8 and \9 name no group inside a set and are refused.
    if (is_digit(e)) return false;
    if (is_ascii(e) && is_ascii_letter(e)) return false;
    if (!is_ascii(e)) {
      --i_;
      const std::size_t len = utf8::sequence_length(p_, i_);
      if (len == 0) return false;
      i_ += len;
    }
    return true;
  }

  // The code point a literal set item stands for (for range order).
  static std::uint32_t value_of(std::string_view item) {
    // For \N{name}, substr(3, size − 4) strips the leading "\N{" and the closing "}".
    if (item.empty()) return 0;
    if (item[0] != '\\') {
      std::size_t k = 0;
      return static_cast<std::uint32_t>(utf8::next(item, k));
    }
    if (item.size() < 2) return 0;
    const char e = item[1];
    switch (e) {
      case 'a': return 7;
      case 'b': return 8;
      case 'f': return 12;
      case 'n': return 10;
      case 'r': return 13;
      case 't': return 9;
      case 'v': return 11;
      case 'x': case 'u': case 'U': {
        std::uint32_t v = 0;
        for (char h : item.substr(2)) v = v * 16 + static_cast<std::uint32_t>(hex_value(h));
        return v;
      }
      case 'N': {
        std::string upper(item.substr(3, item.size() - 4));
        for (char& ch : upper)
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        UErrorCode status = U_ZERO_ERROR;
        UChar32 v = u_charFromName(U_UNICODE_CHAR_NAME, upper.c_str(), &status);
        if (U_FAILURE(status)) {
          status = U_ZERO_ERROR;
          v = u_charFromName(U_CHAR_NAME_ALIAS, upper.c_str(), &status);
        }
        return static_cast<std::uint32_t>(v);
      }
      default:
        if (is_octal(e)) return static_cast<std::uint32_t>(std::stoul(std::string(item.substr(1)), nullptr, 8));
        {
          std::size_t k = 1;
          return static_cast<std::uint32_t>(utf8::next(item, k));
        }
    }
  }
};

bool is_class_escape(std::string_view p, std::size_t i) {
  return i + 1 < p.size() && p[i] == '\\' && std::string_view("dDsSwW").find(p[i + 1]) != std::string_view::npos;
}

// Whether the set item ending just before `end` (exclusive) is a class escape.
bool class_escape_before(std::string_view p, std::size_t end) {
  // Looks for a class escape such as \w ending just before `end`.
  if (end < 2 || p[end - 2] != '\\' || !is_class_escape(p, end - 2)) return false;
  // The backslash must not itself be escaped.
  std::size_t run = 0;
  // Counts the backslashes in front. An even run means the backslash is real, so "\\w", a literal
  // backslash followed by w, is no class escape.
  for (std::size_t k = end - 2; k > 0 && p[k - 1] == '\\'; --k) ++run;
  return run % 2 == 0;
}

}  // namespace

bool rust_regex_accepts(std::string_view pattern) {
  // Invalid UTF-8 is refused before parsing.
  if (!utf8::valid(pattern)) return false;
  return RustCheck(pattern).run();
}

bool python_re_accepts(std::string_view pattern) {
  if (!utf8::valid(pattern)) return false;
  return PyCheck(pattern).run();
}

// One pass over the pattern. It turns \0 octal into \xHH, \k<name> outside a set into (?P=name),
// "[^]" into [\s\S] and (?<name> into (?P<name>, and escapes a "-" next to a class escape inside a
// set. Other escapes are copied as two bytes, so an escaped bracket never changes the set state.
// Returns nullopt when nothing changed.
std::optional<std::string> rewrite_ecma_pattern(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 8);
  bool changed = false;
  bool in_set = false, set_start = false;
  for (std::size_t i = 0; i < p.size();) {
    const char c = p[i];
    const bool at_set_start = set_start;
    set_start = false;
    if (c == '\\') {
      if (i + 1 >= p.size()) {
        out += c;
        ++i;
        continue;
      }
      const char e = p[i + 1];
      if (e == '0') {
        // \0 and up to two more octal digits: one character.
        std::size_t j = i + 2;
        unsigned value = 0;
        while (j < p.size() && j < i + 4 && is_octal(p[j])) value = value * 8 + static_cast<unsigned>(p[j++] - '0');
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[(value >> 4) & 0xF];
        out += kHex[value & 0xF];
        i = j;
        changed = true;
        continue;
      }
      if (!in_set && e == 'k' && i + 2 < p.size() && p[i + 2] == '<') {
        const std::size_t close = p.find('>', i + 3);
        if (close != std::string_view::npos) {
          out += "(?P=";
          out += p.substr(i + 3, close - i - 3);
          out += ')';
          i = close + 1;
          changed = true;
          continue;
        }
      }
      out += p.substr(i, 2);
      i += 2;
      continue;
    }
    if (in_set) {
      // A "]" right after "[" or "[^" is a literal and does not close the set.
      if (c == ']' && !at_set_start) {
        in_set = false;
      } else if (c == '-' && !at_set_start && i + 1 < p.size() && p[i + 1] != ']' &&
                 (class_escape_before(p, i) || is_class_escape(p, i + 1))) {
        out += "\\-";
        ++i;
        changed = true;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    if (c == '[') {
      // "[^]" matches any character, including a newline.
      if (p.substr(i, 3) == "[^]") {
        out += "[\\s\\S]";
        i += 3;
        changed = true;
        continue;
      }
      in_set = true;
      set_start = true;
      out += c;
      ++i;
      if (i < p.size() && p[i] == '^') {
        out += '^';
        ++i;
        // After "^", a "]" is still the first item and so still literal.
        set_start = true;
      }
      continue;
    }
    // Look-behinds "(?<=" and "(?<!" are left as they are.
    if (c == '(' && p.substr(i, 3) == "(?<" && i + 3 < p.size() && p[i + 3] != '=' && p[i + 3] != '!') {
      out += "(?P<";
      i += 3;
      changed = true;
      continue;
    }
    out += c;
    ++i;
  }
  if (!changed) return std::nullopt;
  return out;
}

// Returns nullopt when nothing needed escaping.
std::optional<std::string> escape_python_set_warnings(std::string_view p) {
  // Follows how Python reads a set, item by item, so that each escaped
  // character is read as the same character it was.
  std::string out;
  out.reserve(p.size() + 8);
  bool changed = false;
  std::size_t i = 0;
  // One item: an escape (with what belongs to it) or one character.
  const auto item_end = [&](std::size_t k) {
    // \N{...} counts as one item, and any other escape counts as two bytes.
    if (p[k] != '\\') return k + 1;
    if (k + 1 >= p.size()) return p.size();
    if (p[k + 1] == 'N' && k + 2 < p.size() && p[k + 2] == '{') {
      const std::size_t close = p.find('}', k + 3);
      return close == std::string_view::npos ? p.size() : close + 1;
    }
    return k + 2;
  };
  const auto plain = [&](std::size_t k, std::size_t end, char c) { return end == k + 1 && p[k] == c; };
  while (i < p.size()) {
    const std::size_t end = item_end(i);
    out.append(p.substr(i, end - i));
    const bool opens_set = plain(i, end, '[');
    i = end;
    if (!opens_set) continue;
    bool empty = true;
    // A "[" right after the opening "[" is escaped, so Python reads no nested set.
    if (i < p.size() && p[i] == '[') {
      out += "\\[";
      ++i;
      changed = true;
      empty = false;
    }
    if (empty && i < p.size() && p[i] == '^') out += p[i++];
    while (i < p.size()) {
      std::size_t e = item_end(i);
      if (plain(i, e, ']') && !empty) {
        out += ']';
        i = e;
        break;
      }
      const char c = p[i];
      // The first of a doubled "-", "&", "~" or "|" is escaped, except at the start of the set.
      // Example: "[a&&b]" becomes "[a\&&b]".
      if (e == i + 1 && !empty && (c == '-' || c == '&' || c == '~' || c == '|') && e < p.size() && p[e] == c) {
        out += '\\';
        changed = true;
      }
      out.append(p.substr(i, e - i));
      i = e;
      empty = false;
      if (i >= p.size() || p[i] != '-') continue;
      out += '-';
      ++i;
      if (i >= p.size()) break;
      e = item_end(i);
      // A "-" just before "]" stays a literal, and the set ends there.
      if (plain(i, e, ']')) {
        out += ']';
        i = e;
        break;
      }
      // A "-" used as the end of a range is escaped.
      if (plain(i, e, '-')) {
        out += '\\';
        changed = true;
      }
      out.append(p.substr(i, e - i));
      i = e;
    }
  }
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace quillmere::python
