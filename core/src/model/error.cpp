/*
 * Builds the core library's error values and turns them into user-facing text and process exit
 * codes. Each factory wraps its arguments in one alternative of the variant `v`. display() and
 * exit_code() visit that variant with one handler per alternative, so a new alternative needs a
 * case in both. Refs, versions and commands are quoted through debug_string, so control and
 * invisible characters show up as escapes.
 */
#include "quillmere/core/error.h"

#include <unicode/uchar.h>

#include <cstring>

#include <fmt/format.h>

#include "quillmere/core/overloaded.h"
#include "quillmere/core/utf8.h"

namespace quillmere {

CoreError CoreError::io(std::string path, std::string error) {
  return {Io{std::move(path), std::move(error)}};
}
CoreError CoreError::io_errno(std::string path, int errnum) {
  // The platform's text, with its code, e.g. "No such file or directory (os error 2)".
  return io(std::move(path), fmt::format("{} (os error {})", std::strerror(errnum), errnum));
}
CoreError CoreError::yaml(std::string path, std::string error) {
  return {Yaml{std::move(path), std::move(error)}};
}
CoreError CoreError::remote_ref(std::string ref) { return {RemoteRef{std::move(ref)}}; }
CoreError CoreError::unsupported_version(std::string version) {
  return {UnsupportedVersion{std::move(version)}};
}
CoreError CoreError::input_command_failed(std::string command, std::uint32_t status,
                                          std::string stderr_text) {
  return {InputCommandFailed{std::move(command), status, std::move(stderr_text), std::nullopt}};
}
CoreError CoreError::input_command_signaled(std::string command, int signal,
                                            std::string stderr_text) {
  // A signaled command carries status 0. status_text reports the signal instead of the status
  // whenever a signal is present.
  return {InputCommandFailed{std::move(command), 0, std::move(stderr_text), signal}};
}
CoreError CoreError::invalid_spec(std::string at, std::string message) {
  return {InvalidSpec{std::move(at), std::move(message)}};
}
CoreError CoreError::invalid_config(std::string message) { return {InvalidConfig{std::move(message)}}; }
CoreError CoreError::message(std::string message) { return {Message{std::move(message)}}; }

// Status 3 reads "exit code: 3". A status with its top bit set, such as 0x80000001, is shown in
// hex as "exit code: 0x80000001". A signal 9 reads "signal: 9".
static std::string status_text(const CoreError::InputCommandFailed& e) {
  if (e.signal) return fmt::format("signal: {}", *e.signal);
  const std::uint32_t status = e.status;
  if (status & 0x80000000u) return fmt::format("exit code: 0x{:x}", status);
  return fmt::format("exit code: {}", status);
}

std::string CoreError::display() const {
  return std::visit(
      Overloaded{
          [](const Io& e) { return fmt::format("I/O error at {}: {}", e.path, e.error); },
          [](const Yaml& e) { return fmt::format("YAML parse error at {}: {}", e.path, e.error); },
          [](const RemoteRef& e) {
            return fmt::format("remote $ref to {} is not supported; vendor it to a local file",
                               debug_string(e.ref));
          },
          [](const UnsupportedVersion& e) {
            return fmt::format("unsupported OpenAPI version {}; quillmere supports 3.0.x and 3.1.x",
                               debug_string(e.version));
          },
          [](const InputCommandFailed& e) {
            return fmt::format("input command {} failed with {}: {}", debug_string(e.command),
                               status_text(e), e.stderr_text);
          },
          [](const InvalidSpec& e) { return fmt::format("invalid spec at {}: {}", e.at, e.message); },
          [](const InvalidConfig& e) { return fmt::format("invalid configuration: {}", e.message); },
          [](const Message& e) { return e.message; },
      },
      v);
}

int CoreError::exit_code() const {
  // Reading the input fails with 3, a bad configuration with 2, everything
  // else with 1.  No catch-all: a new kind of error must choose its code.
  return std::visit(Overloaded{
                        [](const Io&) { return 3; },
                        [](const Yaml&) { return 3; },
                        [](const RemoteRef&) { return 1; },
                        [](const UnsupportedVersion&) { return 1; },
                        [](const InputCommandFailed&) { return 1; },
                        [](const InvalidSpec&) { return 1; },
                        [](const InvalidConfig&) { return 2; },
                        [](const Message&) { return 1; },
                    },
                    v);
}

// Characters that would be invisible, would attach to the character before them or to the closing
// quote, or would break the line are written as code points. These are ASCII controls and DEL,
// grapheme extenders such as combining marks, control, format and unassigned characters, private
// use characters, surrogates, line and paragraph separators, and every space separator except the
// ASCII space, such as U+00A0.
static bool escaped_as_code_point(char32_t c) {
  if (c < 0x20 || c == 0x7F) return true;
  if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    case U_SPACE_SEPARATOR:
      return c != U' ';
    default:
      return false;
  }
}

std::string debug_string(std::string_view text) {
  std::string out;
  // The extra two bytes are for the surrounding quotes; escapes can still grow the string past
  // this.
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = utf8::next(text, i);
    switch (c) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (escaped_as_code_point(c)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      utf8::append(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace quillmere
