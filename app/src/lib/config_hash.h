#pragma once
// The configuration hash recorded in every manifest of `generate`: the
// SHA-256 of a fixed compact JSON text of the loaded configuration, so two
// configurations that load alike hash alike whatever host or layout they
// were written in.
#include <string>

#include "config/records.h"

namespace quillmere {

// The compact JSON text that is hashed.
std::string config_hash_text(const Config& config);
// 64 lower-case hex digits of the SHA-256 of config_hash_text.
std::string config_hash(const Config& config);

}  // namespace quillmere
