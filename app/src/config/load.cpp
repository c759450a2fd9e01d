#include "config/load.h"

namespace quillmere {

Result<LoadedConfig> load_config(const std::optional<std::filesystem::path>&) {
  return CoreError::message("configuration files are not supported in this build yet");
}

Result<std::filesystem::path> init_config(const std::optional<std::filesystem::path>&) {
  return CoreError::message("configuration files are not supported in this build yet");
}

}  // namespace quillmere
