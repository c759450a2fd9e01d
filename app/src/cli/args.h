/*
 * Plain records, one per subcommand, that a successful command-line parse is read into; Cli holds
 * whichever one was chosen. A member typed std::optional is an option that may be left out. A
 * plain path is a required option. Each bool is a flag that reads false when not given. Defaulted
 * equality compares parsed results member by member.
 */
#pragma once
// The records a successful command-line parse is read into.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace quillmere {

// Json is the only enumerator, so print-ir's format can only ever read as Json.
enum class IrFormat : unsigned char { Json };

struct PythonArgs {
  std::filesystem::path input;
  std::filesystem::path output;
  std::optional<std::string> package_name;
  bool force = false;
  bool dry_run = false;
  bool json = false;
  friend bool operator==(const PythonArgs&, const PythonArgs&) = default;
};

struct TypescriptArgs {
  std::filesystem::path input;
  std::filesystem::path output;
  std::optional<std::string> package_name;
  bool force = false;
  bool dry_run = false;
  bool json = false;
  friend bool operator==(const TypescriptArgs&, const TypescriptArgs&) = default;
};

struct GenerateArgs {
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> input;
  std::optional<std::filesystem::path> output;
  bool force = false;
  bool dry_run = false;
  bool json = false;
  bool no_post_emit_hook = false;
  friend bool operator==(const GenerateArgs&, const GenerateArgs&) = default;
};

struct InitArgs {
  std::optional<std::filesystem::path> into;
  friend bool operator==(const InitArgs&, const InitArgs&) = default;
};

struct CheckArgs {
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> input;
  bool json = false;
  friend bool operator==(const CheckArgs&, const CheckArgs&) = default;
};

struct PrintIrArgs {
  std::optional<std::filesystem::path> config;
  std::optional<std::filesystem::path> input;
  IrFormat format = IrFormat::Json;
  friend bool operator==(const PrintIrArgs&, const PrintIrArgs&) = default;
};

// One variant per subcommand, in definition order.
using CliCommand =
    std::variant<PythonArgs, TypescriptArgs, GenerateArgs, InitArgs, CheckArgs, PrintIrArgs>;

// Exactly one alternative is set, and which one it is says which subcommand was given.
struct Cli {
  CliCommand subcommand;
};

}  // namespace quillmere
