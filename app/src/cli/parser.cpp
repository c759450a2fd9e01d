/*
 * Matches command-line tokens against a CommandDef and renders the help, usage and error texts
 * that go with it. Parser walks the tokens once. At the top level it accepts only --help,
 * --version, `help` and a subcommand name, then hands the remaining tokens to parse_subcommand.
 * That fills a SubcommandMatches keyed by option id, rejects repeats and bad values, and adds
 * false for absent flags and defaults for absent choices. Every outcome other than matches, help
 * and version output included, returns as a CliError whose text is ready to print. Unknown names
 * get a tip from closest_match, whose edit distance counts an adjacent swap as one edit.
 */
#include "quillmere/core/utf8.h"
#include "cli/parser.h"

#include <algorithm>
#include <cstddef>

namespace quillmere {

// Removes the entry while returning its value, so a second take for the same id finds nothing.
std::optional<MatchValue> SubcommandMatches::take(const std::string& id) {
  auto node = values.extract(id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

// ---------------------------------------------------------------------------
// Suggestions

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Three rolling rows: the transposition step looks two rows back.
  std::vector<std::size_t> before(b.size() + 1), prev(b.size() + 1), cur(b.size() + 1);
  // Row 0: turning the empty prefix of `a` into the first j characters of `b` takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // Deletion, insertion, or substitution (free when the characters match), as in the
      // Levenshtein recurrence.
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // An adjacent transposition costs one edit, so "hepl" against "help" gives 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        cur[j] = std::min(cur[j], before[j - 2] + 1);
      }
    }
    // Rotate the rows: the finished row becomes prev, and the oldest buffer is reused as cur for
    // the next i.
    std::swap(before, prev);
    std::swap(prev, cur);
  }
  // After the last swap prev holds the final row; with an empty `a` the loop never runs and the
  // result is b.size().
  return prev[b.size()];
}

std::optional<std::string> closest_match(std::string_view typed,
                                         const std::vector<std::string>& candidates) {
  // Longer inputs are not typos of our short names; this also keeps the
  // distance computation small whatever was typed.
  if (typed.empty() || typed.size() > 64) return std::nullopt;
  std::optional<std::string> best;
  std::size_t best_distance = 0;
  for (const std::string& candidate : candidates) {
    const std::size_t d = edit_distance(typed, candidate);
    const std::size_t longer = std::max(typed.size(), candidate.size());
    // Close means at most a third of the longer length is edits. "verison" against "version" is
    // distance 1, and 1*3 <= 7.
    const bool close = d * 3 <= longer;
    // A strict prefix of two or more characters is accepted too, whatever its distance; "ty"
    // matches "typescript".
    const bool abbreviation = typed.size() >= 2 && candidate.size() > typed.size() &&
                              candidate.compare(0, typed.size(), typed) == 0;
    if (!close && !abbreviation) continue;
    // Only a strictly smaller distance wins, so on a tie the earlier candidate is kept.
    if (!best || d < best_distance) {
      best = candidate;
      best_distance = d;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Help and usage

namespace {

// Flags show just the long name, while valued options add the value name, as in "--input <INPUT>".
std::string option_display(const OptionDef& opt) {
  std::string text = "--" + opt.long_name;
  if (opt.kind != ValueKind::Flag) text += " <" + opt.value_name + ">";
  return text;
}

std::string quoted(std::string_view text) {
  std::string out = "'";
  // The text goes through utf8::lossy before being put inside the quotes.
  out += utf8::lossy(text);
  out += '\'';
  return out;
}

std::string possible_values(const OptionDef& opt) {
  std::string text = "[possible values: ";
  for (std::size_t i = 0; i < opt.possible_values.size(); ++i) {
    if (i > 0) text += ", ";
    text += opt.possible_values[i];
  }
  return text + "]";
}

// A null subcommand gives the top-level line. Otherwise only required options are listed, as in
// "quillmere python [OPTIONS] --input <INPUT> --output <OUTPUT>".
std::string usage_line(std::string_view program, const SubcommandDef* sub) {
  std::string line(program);
  if (sub == nullptr) return line + " <COMMAND>";
  line += ' ';
  line += sub->name;
  line += " [OPTIONS]";
  for (const OptionDef& opt : sub->options) {
    if (opt.required) {
      line += ' ';
      line += option_display(opt);
    }
  }
  return line;
}

const SubcommandDef* find_subcommand(const CommandDef& def, std::string_view name) {
  for (const SubcommandDef& sub : def.subcommands) {
    if (sub.name == name) return &sub;
  }
  return nullptr;
}

// Rows of a two-column table, the second column aligned.
std::string table(const std::vector<std::pair<std::string, std::string>>& rows) {
  // The widest left cell sets the column, and each right cell starts two spaces past it.
  std::size_t width = 0;
  for (const auto& [left, right] : rows) width = std::max(width, left.size());
  std::string out;
  for (const auto& [left, right] : rows) {
    out += "  " + left;
    // A row with an empty right cell gets no padding, so it carries no trailing spaces.
    if (!right.empty()) out += std::string(width - left.size() + 2, ' ') + right;
    out += "\n";
  }
  return out;
}

}  // namespace

std::string render_help(const CommandDef& def, std::string_view program) {
  std::string out = def.about + "\n\nUsage: " + usage_line(program, nullptr) + "\n\n";
  std::vector<std::pair<std::string, std::string>> commands;
  for (const SubcommandDef& sub : def.subcommands) commands.emplace_back(sub.name, sub.about);
  // `help` is listed though it has no SubcommandDef; Parser handles it itself.
  commands.emplace_back("help", "Print this message or the help of the given subcommand(s)");
  out += "Commands:\n" + table(commands) + "\n";
  out += "Options:\n" + table({{"-h, --help", "Print help"}, {"-V, --version", "Print version"}});
  return out;
}

std::string render_subcommand_help(const SubcommandDef& sub, std::string_view program) {
  std::string out = sub.about + "\n\nUsage: " + usage_line(program, &sub) + "\n\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const OptionDef& opt : sub.options) {
    // Options without a short name get four spaces so their long names line up under "-i,
    // --input".
    std::string left = opt.short_name != 0 ? std::string("-") + opt.short_name + ", " : "    ";
    left += option_display(opt);
    std::string right = opt.help;
    // For print-ir's format this row reads "Output format [default: json] [possible values:
    // json]".
    if (opt.default_value) right += " [default: " + *opt.default_value + "]";
    if (!opt.possible_values.empty()) {
      right += ' ';
      right += possible_values(opt);
    }
    rows.emplace_back(std::move(left), std::move(right));
  }
  rows.emplace_back("-h, --help", "Print help");
  out += "Options:\n" + table(rows);
  return out;
}

CliError usage_error(const CommandDef& def, std::string_view program, std::string_view subcommand,
                     CliErrorKind kind, std::string_view what) {
  // An empty or unknown subcommand name falls back to the top-level usage line.
  const SubcommandDef* sub = subcommand.empty() ? nullptr : find_subcommand(def, subcommand);
  std::string text = "error: ";
  text += what;
  text += "\n\nUsage: " + usage_line(program, sub) + "\n\nFor more information, try '--help'.\n";
  return CliError{kind, std::move(text)};
}

CliError invalid_choice_error(const CommandDef& def, std::string_view program,
                              std::string_view subcommand, const OptionDef& opt,
                              std::string_view value) {
  const std::string what = "invalid value " + quoted(value) + " for " +
                           quoted(option_display(opt)) + "\n  " + possible_values(opt);
  return usage_error(def, program, subcommand, CliErrorKind::InvalidValue, what);
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

class Parser {
 public:
  Parser(const CommandDef& def, const std::vector<std::string>& args, std::string_view program)
      : def_(def), args_(args), program_(program) {}

  Expected<ArgMatches, CliError> run() {
    // With no arguments at all, the top-level help comes back as its own error kind, distinct from
    // DisplayHelp.
    if (args_.empty() && def_.arg_required_else_help) {
      return unexpected(CliError{CliErrorKind::DisplayHelpOnMissingArgumentOrSubcommand,
                                 render_help(def_, program_)});
    }
    while (pos_ < args_.size()) {
      const std::string& arg = args_[pos_++];
      // Nothing takes positional values, so any token after "--" is an unexpected argument. A
      // trailing "--" just ends the loop and falls to the missing-subcommand check.
      if (arg == "--") {
        if (pos_ < args_.size()) return unexpected_argument("", args_[pos_], "");
        break;
      }
      // Exactly "--" was handled above; a token like "--x=y" is split at its first '='.
      if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        const std::string_view body = std::string_view(arg).substr(2);
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        if (name == "help" || name == "version") {
          if (eq != std::string_view::npos) {
            return error("", CliErrorKind::TooManyValues,
                         "unexpected value " + quoted(body.substr(eq + 1)) + " for " +
                             quoted("--" + std::string(name)) + " found; no more were expected");
          }
          return name == "help" ? help() : version();
        }
        return top_level_unknown(arg, name);
      }
      // Only the second character counts: "-hx" shows help, "-Vq" prints the version, and anything
      // else is reported by its first letter alone.
      if (arg.size() > 1 && arg[0] == '-') {
        if (arg[1] == 'h') return help();
        if (arg[1] == 'V') return version();
        return unexpected_argument("", "-" + arg.substr(1, 1), "");
      }
      // The first non-option token decides the subcommand, and parse_subcommand consumes every
      // remaining token, so a found subcommand always ends run here.
      if (arg == "help") return help_subcommand();
      const SubcommandDef* sub = find_subcommand(def_, arg);
      if (sub == nullptr) return unrecognized_subcommand(arg, /*with_help=*/true);
      return parse_subcommand(*sub);
    }
    // Reached when the tokens ran out with no subcommand, for example after a lone "--".
    if (def_.subcommand_required) {
      return error("", CliErrorKind::MissingSubcommand,
                   "a subcommand is required but one was not provided");
    }
    return ArgMatches{};
  }

 private:
  using ParseResult = Expected<ArgMatches, CliError>;

  ParseResult error(std::string_view subcommand, CliErrorKind kind,
                    std::string_view what) const {
    return unexpected(usage_error(def_, program_, subcommand, kind, what));
  }

  ParseResult help() const {
    return unexpected(CliError{CliErrorKind::DisplayHelp, render_help(def_, program_)});
  }

  ParseResult version() const {
    return unexpected(
        CliError{CliErrorKind::DisplayVersion, def_.name + " " + def_.version + "\n"});
  }

  ParseResult unrecognized_subcommand(std::string_view name, bool with_help) const {
    std::string what = "unrecognized subcommand " + quoted(name);
    std::vector<std::string> names;
    for (const SubcommandDef& s : def_.subcommands) names.push_back(s.name);
    if (with_help) names.push_back("help");
    // A typo gets a tip; "pyhton" is one transposition from "python".
    if (auto tip = closest_match(name, names)) {
      what += "\n\n  tip: a similar subcommand exists: " + quoted(*tip);
    }
    return error("", CliErrorKind::InvalidSubcommand, what);
  }

  ParseResult unexpected_argument(std::string_view subcommand, std::string_view arg,
                             std::string_view tip) const {
    std::string what = "unexpected argument " + quoted(arg) + " found";
    if (!tip.empty()) {
      what += "\n\n  tip: ";
      what += tip;
    }
    return error(subcommand, CliErrorKind::UnknownArgument, what);
  }

  // A long option before any subcommand: only --help and --version live at
  // the top level, so point at the subcommand when the option is one of its.
  ParseResult top_level_unknown(std::string_view arg, std::string_view name) const {
    // Any subcommand's long option counts here, so "--input" placed before the name gets a
    // placement tip instead of a spelling one.
    for (const SubcommandDef& sub : def_.subcommands) {
      for (const OptionDef& opt : sub.options) {
        if (opt.long_name == name) {
          return unexpected_argument(
              "", arg,
              quoted("--" + std::string(name)) +
                  " is an option of a subcommand; write it after the subcommand's name");
        }
      }
    }
    std::string tip;
    if (auto match = closest_match(name, {"help", "version"})) {
      tip = "a similar argument exists: " + quoted("--" + *match);
    }
    return unexpected_argument("", arg, tip);
  }

  // `help`, `help <subcommand>`.
  ParseResult help_subcommand() {
    // Bare `help` prints the top-level help, and one name prints that subcommand's help; a second
    // token is reported as unexpected.
    if (pos_ >= args_.size()) return help();
    const std::string& name = args_[pos_++];
    if (pos_ < args_.size()) return unexpected_argument("", args_[pos_], "");
    // `help help` gives the top-level help, since `help` has no SubcommandDef.
    if (name == "help") return help();
    const SubcommandDef* sub = find_subcommand(def_, name);
    // Unlike at the top level, `help` is not offered as a tip here.
    if (sub == nullptr) return unrecognized_subcommand(name, /*with_help=*/false);
    return unexpected(
        CliError{CliErrorKind::DisplayHelp, render_subcommand_help(*sub, program_)});
  }

  ParseResult parse_subcommand(const SubcommandDef& sub) {
    SubcommandMatches matches;
    const std::string_view name = sub.name;
    while (pos_ < args_.size()) {
      const std::string& arg = args_[pos_++];
      if (arg == "--") {
        // Nothing here takes positional values.
        if (pos_ < args_.size()) return unexpected_argument(name, args_[pos_], "");
        break;
      }
      const OptionDef* opt = nullptr;
      std::optional<std::string> attached;  // a value written in the same token
      std::string shown;                    // the option as written, for messages
      if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
        const std::string_view body = std::string_view(arg).substr(2);
        const std::size_t eq = body.find('=');
        const std::string_view long_name = body.substr(0, eq);
        // An empty attachment, as in "--input=", still counts as a value; for a path it then fails
        // check_value as empty.
        if (eq != std::string_view::npos) attached = std::string(body.substr(eq + 1));
        if (long_name == "help") {
          if (attached) {
            return error(name, CliErrorKind::TooManyValues,
                         "unexpected value " + quoted(*attached) +
                             " for '--help' found; no more were expected");
          }
          return unexpected(CliError{CliErrorKind::DisplayHelp,
                                     render_subcommand_help(sub, program_)});
        }
        // Long names must match exactly; an abbreviation is only suggested as a tip, never
        // accepted.
        for (const OptionDef& o : sub.options) {
          if (o.long_name == long_name) opt = &o;
        }
        if (opt == nullptr) {
          std::vector<std::string> longs;
          for (const OptionDef& o : sub.options) longs.push_back(o.long_name);
          // help is included as a candidate so "--hlep" suggests "--help".
          longs.push_back("help");
          std::string tip;
          if (auto match = closest_match(long_name, longs)) {
            tip = "a similar argument exists: " + quoted("--" + *match);
          }
          return unexpected_argument(name, "--" + std::string(long_name), tip);
        }
      } else if (arg.size() > 1 && arg[0] == '-') {
        const char letter = arg[1];
        // -h shows help even with letters after it, such as "-hx".
        if (letter == 'h') {
          return unexpected(CliError{CliErrorKind::DisplayHelp,
                                     render_subcommand_help(sub, program_)});
        }
        for (const OptionDef& o : sub.options) {
          if (o.short_name != 0 && o.short_name == letter) opt = &o;
        }
        // Only the first two characters are reported, so "-zfoo" appears as "-z".
        if (opt == nullptr) return unexpected_argument(name, arg.substr(0, 2), "");
        if (arg.size() > 2) {
          // "-ivalue" and "-i=value".
          std::string_view rest = std::string_view(arg).substr(2);
          // Only one '=' is dropped, so "-i==x" gives the value "=x".
          if (rest.front() == '=') rest.remove_prefix(1);
          attached = std::string(rest);
        }
      } else {
        return unexpected_argument(name, arg, "");
      }

      shown = option_display(*opt);
      // A repeated option is a conflict even with the same value, because the matches hold one
      // entry per id.
      if (matches.values.count(opt->id) != 0) {
        return error(name, CliErrorKind::ArgumentConflict,
                     "the argument " + quoted(shown) + " cannot be used multiple times");
      }
      if (opt->kind == ValueKind::Flag) {
        // "--force=yes" fails here, as does any short flag written with trailing characters.
        if (attached) {
          return error(name, CliErrorKind::TooManyValues,
                       "unexpected value " + quoted(*attached) + " for " + quoted(shown) +
                           " found; no more were expected");
        }
        matches.values.emplace(opt->id, true);
        continue;
      }
      std::string value;
      if (attached) {
        value = std::move(*attached);
      } else if (pos_ < args_.size() && !looks_like_option(args_[pos_])) {
        value = args_[pos_++];
      } else {
        return error(name, CliErrorKind::InvalidValue,
                     "a value is required for " + quoted(shown) + " but none was supplied");
      }
      if (auto failure = check_value(sub, *opt, value)) return unexpected(std::move(*failure));
      matches.values.emplace(opt->id, std::move(value));
    }

    // Every missing required option is collected and reported in one error, one per line.
    std::string missing;
    for (const OptionDef& opt : sub.options) {
      if (opt.required && matches.values.count(opt.id) == 0) {
        missing += "\n  " + option_display(opt);
      }
    }
    if (!missing.empty()) {
      return error(name, CliErrorKind::MissingRequiredArgument,
                   "the following required arguments were not provided:" + missing);
    }
    // Absent flags are stored as false and absent options with a default get the default, so
    // RecordReader finds both. Absent optional paths and texts stay out of the matches.
    for (const OptionDef& opt : sub.options) {
      if (matches.values.count(opt.id) != 0) continue;
      if (opt.kind == ValueKind::Flag) {
        matches.values.emplace(opt.id, false);
      } else if (opt.default_value) {
        matches.values.emplace(opt.id, *opt.default_value);
      }
    }
    ArgMatches result;
    // The matches are stored under the subcommand's own name, which read_cli looks up again.
    result.subcommand.emplace(sub.name, std::move(matches));
    return result;
  }

  // A following token that reads as an option is not taken as a value, so
  // "--input --output x" reports the missing value; "-" alone is a value.
  static bool looks_like_option(const std::string& token) {
    return token.size() > 1 && token[0] == '-';
  }

  std::optional<CliError> check_value(const SubcommandDef& sub, const OptionDef& opt,
                                      const std::string& value) const {
    const std::string shown = option_display(opt);
    switch (opt.kind) {
      case ValueKind::Path:
        // Only emptiness is checked; nothing here looks at whether the path exists.
        if (value.empty()) {
          return usage_error(def_, program_, sub.name, CliErrorKind::EmptyValue,
                             "a value is required for " + quoted(shown) +
                                 " but none was supplied");
        }
        return std::nullopt;
      case ValueKind::Text:
        // Text values must be valid UTF-8; paths are not checked for it.
        if (!utf8::valid(value)) {
          return usage_error(def_, program_, sub.name, CliErrorKind::InvalidUtf8,
                             "invalid UTF-8 was detected in the value of " + quoted(shown));
        }
        return std::nullopt;
      case ValueKind::Choice:
        // Choices are matched exactly, case included, so "JSON" is rejected.
        if (std::find(opt.possible_values.begin(), opt.possible_values.end(), value) ==
            opt.possible_values.end()) {
          return invalid_choice_error(def_, program_, sub.name, opt, value);
        }
        return std::nullopt;
      case ValueKind::Flag:
        return std::nullopt;
    }
    // Reached only for a kind value outside the enumerators.
    return std::nullopt;
  }

 private:
  const CommandDef& def_;
  const std::vector<std::string>& args_;
  std::string_view program_;
  std::size_t pos_ = 0;
};

}  // namespace

Expected<ArgMatches, CliError> parse_args(const CommandDef& def,
                                          const std::vector<std::string>& args,
                                          std::string_view program) {
  // A fresh Parser is made on each call; it holds references to `def` and `args`, which need only
  // live through this call.
  return Parser(def, args, program).run();
}


}  // namespace quillmere
