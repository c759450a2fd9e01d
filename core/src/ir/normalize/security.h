#pragma once
// Reading of `components.securitySchemes` into the model's security-scheme
// map.  Five shapes are accepted; everything else is refused with an error
// that names the scheme's location.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The security schemes of the document root, in document order.
[[nodiscard]] Result<OrderedMap<SecurityScheme>> read_security_schemes(const DocumentValue& root);

// One OAuth flow of a `flows` mapping (null when `flows` is absent or not a
// mapping), or nothing when that flow is absent or not a mapping.
std::optional<OAuthFlow> read_oauth_flow(const DocumentValue* flows, std::string_view name);

CoreError api_key_missing_name_error(std::string location);
CoreError open_id_missing_url_error(std::string location);

}  // namespace quillmere
