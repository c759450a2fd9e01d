#include "lib/packaging.h"

#include <cstdint>

#include "quillmere/core/json_text.h"

namespace quillmere::ts {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_alnum(char c) { return is_lower_alnum(c) || (c >= 'A' && c <= 'Z'); }

// What encodeURIComponent leaves as it is, upper case aside: the name of a
// package ("-", ".", "_") or of a scope (also "!~*'()").
bool is_name_part(std::string_view part, bool scope) {
  if (part.empty()) return false;
  for (const char c : part) {
    const bool ok = is_lower_alnum(c) || c == '-' || c == '.' || c == '_' ||
                    (scope && (c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')'));
    if (!ok) return false;
  }
  return true;
}

// One or more identifiers of ASCII letters, digits and "-", separated by
// ".": the pre-release and build parts of a version.
bool is_identifier_list(std::string_view text) {
  bool empty_identifier = true;
  for (const char c : text) {
    if (c == '.') {
      if (empty_identifier) return false;
      empty_identifier = true;
    } else if (is_alnum(c) || c == '-') {
      empty_identifier = false;
    } else {
      return false;
    }
  }
  return !empty_identifier;
}

// Digits at `i` as a version number no larger than 2^53 - 1, the largest
// integer JavaScript holds exactly; `i` moves past them.
bool read_version_number(std::string_view text, std::size_t& i) {
  constexpr std::uint64_t kMaxSafeInteger = (std::uint64_t{1} << 53) - 1;
  const std::size_t start = i;
  std::uint64_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (value > kMaxSafeInteger) continue;  // already too large: only skip
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return i > start && value <= kMaxSafeInteger;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

bool is_npm_package_name(std::string_view name) {
  if (name.empty() || name.size() > 214) return false;
  if (name == "node_modules" || name == "favicon.ico") return false;
  std::string_view scope, package = name;
  if (name.front() == '@') {
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return false;
    scope = name.substr(1, slash - 1);
    package = name.substr(slash + 1);
    if (!is_name_part(scope, true)) return false;
  } else if (name.front() == '.' || name.front() == '_' || name.front() == '-') {
    return false;
  }
  return is_name_part(package, false) && package.front() != '.';
}

bool is_npm_version(std::string_view version) {
  if (version.size() > 256) return false;
  std::size_t begin = 0, end = version.size();
  while (begin < end && is_blank(version[begin])) ++begin;
  while (end > begin && is_blank(version[end - 1])) --end;
  const std::string_view text = version.substr(begin, end - begin);
  // Leading "v", "=" and blanks, in any mix, are read past.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == 'v' || text[i] == '=' || is_blank(text[i]))) ++i;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    if (!read_version_number(text, i)) return false;
  }
  std::string_view rest = text.substr(i);
  const std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    if (!is_identifier_list(rest.substr(plus + 1))) return false;
    rest = rest.substr(0, plus);
  }
  // The pre-release part may follow the patch number with or without "-"
  // (and "-" may also begin its first identifier).
  return rest.empty() || is_identifier_list(rest) ||
         (rest.front() == '-' && is_identifier_list(rest.substr(1)));
}

Status check_ts_package_name(const TypeScriptOptions& options) {
  if (!options.emit_package_json || is_npm_package_name(options.package_name)) return {};
  return CoreError::invalid_config(
      "package name " + debug_string(options.package_name) +
      " cannot name an npm package: use at most 214 lower-case letters, digits, \"-\", \".\" and "
      "\"_\", not beginning with \".\", \"_\" or \"-\", optionally after a scope (\"@scope/name\")");
}

std::string render_package_json(const ApiModel& model, const TypeScriptOptions& options) {
  std::string out = "{\n  \"name\": ";
  // JSON escaping, not TypeScript's: package.json is read by JSON parsers,
  // which refuse raw control characters.
  append_json_string(out, options.package_name);
  out += ",\n  \"version\": ";
  const std::string& version = model.spec.version;
  if (version.empty()) {
    append_json_string(out, "0.0.0");
  } else if (is_npm_version(version)) {
    append_json_string(out, version);
  } else {
    // npm refuses the whole package over a version it cannot read; the
    // API's own version text is kept where a reader still finds it.
    append_json_string(out, "0.0.0");
    out += ",\n  \"description\": ";
    // The document's text: what source never holds raw escaped, as in the
    // sources.
    const std::string& title = model.spec.title;
    append_json_source_string(out, (title.empty() ? std::string("Client") : title + " client") +
                                       " (API version " + version + "), generated by quillmere.");
  }
  out +=
      ",\n"
      "  \"type\": \"module\",\n"
      "  \"main\": \"./src/index.ts\",\n"
      "  \"types\": \"./src/index.ts\",\n"
      "  \"exports\": {\n"
      "    \".\": {\n"
      "      \"types\": \"./src/index.ts\",\n"
      "      \"default\": \"./src/index.ts\"\n"
      "    }\n"
      "  },\n"
      "  \"files\": [\n"
      "    \"src\"\n"
      "  ]";
  if (options.emit_zod) out += ",\n  \"peerDependencies\": {\n    \"zod\": \"^3.23.0\"\n  }";
  if (options.emit_self_tests) {
    out += ",\n  \"devDependencies\": {\n    \"@types/node\": \"^22.0.0\"\n  }";
  }
  out += "\n}\n";
  return out;
}

std::string render_tsconfig_json(const TypeScriptOptions& options) {
  std::string out =
      "{\n"
      "  \"compilerOptions\": {\n"
      "    \"target\": \"ES2022\",\n"
      "    \"module\": \"nodenext\",\n"
      "    \"moduleResolution\": \"nodenext\",\n"
      "    \"strict\": true,\n"
      "    \"declaration\": true,\n"
      "    \"skipLibCheck\": true,\n"
      "    \"verbatimModuleSyntax\": true,\n"
      "    \"allowImportingTsExtensions\": true,\n"
      "    \"rewriteRelativeImportExtensions\": true";
  if (options.emit_self_tests) {
    out += ",\n    \"types\": [\"node\"]\n  },\n  \"include\": [\"src\", \"tests\"]\n}\n";
  } else {
    out += "\n  },\n  \"include\": [\"src\"]\n}\n";
  }
  return out;
}

}  // namespace quillmere::ts
