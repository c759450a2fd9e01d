#pragma once
// The one error type of loading, lowering, naming, configuring, emitting and
// writing.  The variant order is fixed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "quillmere/core/result.h"

namespace quillmere {

struct CoreError {
  struct Io {
    std::string path;   // as given or built, shown without quotes
    std::string error;  // the platform's text for the failure
  };
  struct Yaml {
    std::string path;
    std::string error;  // the reader's text, with line and column where known
  };
  struct RemoteRef {
    std::string ref;
  };
  struct UnsupportedVersion {
    std::string version;
  };
  struct InputCommandFailed {
    std::string command;  // program and arguments joined by single blanks
    std::uint32_t status = 0;
    std::string stderr_text;
    // Set when the command was killed by a signal; the status text then
    // reads "signal: N" instead of an exit code.
    std::optional<int> signal;
  };
  struct InvalidSpec {
    std::string at;
    std::string message;
  };
  struct InvalidConfig {
    std::string message;
  };
  struct Message {
    std::string message;
  };

  using Variant = std::variant<Io, Yaml, RemoteRef, UnsupportedVersion, InputCommandFailed,
                               InvalidSpec, InvalidConfig, Message>;
  Variant v;

  static CoreError io(std::string path, std::string error);
  // An Io error from an errno value, with the platform's text for it.
  static CoreError io_errno(std::string path, int errnum);
  static CoreError yaml(std::string path, std::string error);
  static CoreError remote_ref(std::string ref);
  static CoreError unsupported_version(std::string version);
  static CoreError input_command_failed(std::string command, std::uint32_t status,
                                        std::string stderr_text);
  static CoreError input_command_signaled(std::string command, int signal,
                                          std::string stderr_text);
  static CoreError invalid_spec(std::string at, std::string message);
  static CoreError invalid_config(std::string message);
  static CoreError message(std::string message);

  // The message text printed after "error: ".
  std::string display() const;
  // Process exit code for this error: Io and Yaml 3, InvalidConfig 2, else 1.
  int exit_code() const;

  template <class T>
  const T* get_if() const { return std::get_if<T>(&v); }
};

template <class T>
using Result = Expected<T, CoreError>;
using Status = Expected<void, CoreError>;

// The debug-string form of a text: double quotes, backslash escapes for
// quotes, backslashes, \t \r \n \0, and \u{hex} for other controls,
// non-printable and grapheme-extending characters.
std::string debug_string(std::string_view text);
// A list in debug-string form: ["T", "U"].
std::string debug_string_list(const auto& texts) {
  std::string out = "[";
  bool first = true;
  for (const auto& t : texts) {
    if (!first) out += ", ";
    first = false;
    out += debug_string(t);
  }
  out += "]";
  return out;
}

}  // namespace quillmere
