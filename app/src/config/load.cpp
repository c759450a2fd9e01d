/*
 * Locates and reads the configuration in its three hosts. load_config either reads an explicitly
 * given file, with the reader chosen by file name, or hands the current directory to
 * discover_config, which checks all three hosts in each directory while walking up the parents.
 * The parse_* functions wrap each host's reader and put the host's name in front of its message.
 */
#include "config/load.h"

#include <vector>

#include "config/file_io.h"
#include "config/json_records.h"
#include "config/toml_records.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

enum class Host : unsigned char { Dedicated, Pyproject, PackageJson };

// The host kind follows the file name alone, never the content.
Host host_of(const fs::path& path) {
  // Only the last component is compared, so a/b/package.json counts as the JSON host, while any
  // other name, such as config.json, counts as Dedicated.
  const fs::path name = path.filename();
  if (name == "package.json") return Host::PackageJson;
  if (name == "pyproject.toml") return Host::Pyproject;
  return Host::Dedicated;
}

// The parent as written: empty for a bare file name, "." when the path has
// no parent at all.
fs::path config_dir_of(const fs::path& path) {
  // For example, "conf/quillmere.toml" gives "conf", and "/" gives ".".
  if (path.empty() || path == path.root_path()) return ".";
  return path.parent_path();
}

}  // namespace

Result<Config> parse_config_toml(std::string_view text) {
  auto config = config::read_config_toml_text(text);
  if (!config.has_value()) return CoreError::invalid_config("invalid quillmere config: " + config.error());
  return std::move(config).value();
}

Result<std::optional<Config>> parse_pyproject_config(std::string_view text) {
  auto pyproject = config::read_pyproject_text(text);
  if (!pyproject.has_value()) return CoreError::invalid_config("invalid pyproject.toml: " + pyproject.error());
  if (!pyproject->tool) return std::optional<Config>();
  return std::move(pyproject->tool->quillmere);
}

Result<std::optional<Config>> parse_package_json_config(std::string_view text) {
  auto package = config::read_package_json(text);
  if (!package.has_value()) {
    return CoreError::invalid_config("invalid package.json: " + package.error().message);
  }
  return std::move(package->quillmere);
}

Result<std::optional<LoadedConfig>> discover_config(const fs::path& start) {
  fs::path dir = start;
  for (;;) {
    std::vector<Config> found;
    // A dedicated file that cannot be read is absent; one that does not
    // parse ends the search.
    if (auto text = config::read_text_file(dir / "quillmere.toml"); text.has_value()) {
      // QM_TRY returns the parse error at once, so a broken quillmere.toml ends discovery even
      // when a parent directory holds a valid configuration.
      found.push_back(QM_TRY(parse_config_toml(*text)));
    }
    // The two shared hosts belong to other tools as well: when they cannot
    // be read or parsed they are passed over.
    if (auto text = config::read_text_file(dir / "pyproject.toml"); text.has_value()) {
      // A parse failure (outer value empty) and a host without a quillmere section (inner value
      // empty) both leave found unchanged.
      if (auto config = parse_pyproject_config(*text); config.has_value() && config->has_value()) {
        found.push_back(std::move(**config));
      }
    }
    if (auto text = config::read_text_file(dir / "package.json"); text.has_value()) {
      if (auto config = parse_package_json_config(*text); config.has_value() && config->has_value()) {
        found.push_back(std::move(**config));
      }
    }
    // Two hosts in one directory are an error even when they hold equal configurations.
    if (found.size() > 1) {
      return CoreError::invalid_config("multiple quillmere config hosts found in " + config::shown_path(dir));
    }
    if (found.size() == 1) return std::optional<LoadedConfig>(LoadedConfig{std::move(found[0]), dir});
    // The directory holding .git is searched before the walk stops, so a configuration at the
    // repository root is still found.
    if (config::path_exists(dir / ".git")) return std::optional<LoadedConfig>();
    fs::path parent = dir.parent_path();
    // For a root, parent_path returns the root itself; for a single relative component, it returns
    // an empty path. Either case ends the walk. For example, starting at /r/a checks /r/a, then
    // /r, then /.
    if (parent.empty() || parent == dir) return std::optional<LoadedConfig>();
    dir = std::move(parent);
  }
}

Result<LoadedConfig> load_config(const std::optional<fs::path>& path) {
  if (!path) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return CoreError::io_errno(".", ec.value());
    auto found = QM_TRY(discover_config(cwd));
    if (!found) {
      return CoreError::invalid_config(
          "no quillmere config found (quillmere.toml, pyproject.toml [tool.quillmere], or "
          "package.json \"quillmere\")");
    }
    return std::move(*found);
  }
  // Unlike discovery, an explicit path that cannot be read is an error.
  std::string text = QM_TRY(config::read_text_file(*path));
  LoadedConfig loaded;
  loaded.config_dir = config_dir_of(*path);
  switch (host_of(*path)) {
    case Host::PackageJson: {
      auto config = QM_TRY(parse_package_json_config(text));
      if (!config) return CoreError::invalid_config(config::shown_path(*path) + " has no \"quillmere\" key");
      loaded.config = std::move(*config);
      break;
    }
    case Host::Pyproject: {
      auto config = QM_TRY(parse_pyproject_config(text));
      if (!config) return CoreError::invalid_config(config::shown_path(*path) + " has no [tool.quillmere] table");
      loaded.config = std::move(*config);
      break;
    }
    case Host::Dedicated:
      loaded.config = QM_TRY(parse_config_toml(text));
      break;
  }
  return loaded;
}

}  // namespace quillmere
