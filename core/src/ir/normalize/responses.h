#pragma once
// An operation's responses and its security requirements, and the lookup of
// a JSON body schema shared with request bodies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ir/normalize/context.h"
#include "quillmere/core/document.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere {

// The `responses` mapping of an operation lowered into its Responses.
[[nodiscard]] Result<Responses> lower_responses(const DocumentValue& responses,
                                                std::string_view prefix,
                                                const std::string& location,
                                                const LowerContext& context);

// One response value with its status (0 for `default`), lowered under `name`.
[[nodiscard]] Result<Response> lower_response(std::uint16_t status, const DocumentValue& value,
                                              const std::string& name,
                                              const std::string& location,
                                              const LowerContext& context);

// content -> "application/json" -> schema of a request body or response.
const DocumentValue* json_content_schema(const DocumentValue& holder);

// The security requirements named by a sequence of security values.
std::vector<SecurityRequirement> collect_security_requirements(
    const DocumentValue::Sequence& values);

// A status key: optional "+", ASCII digits, value at most 65535.
std::optional<std::uint16_t> parse_status_key(const DocumentValue& key);

}  // namespace quillmere
