/*
 * Reads the `securitySchemes` mapping under `components` into an ordered map keyed by scheme name.
 * Each entry must be a mapping with a string `type`, which picks the reader for http, apiKey,
 * oauth2 or openIdConnect. Errors carry the scheme's JSON-pointer location. OAuth2 flows are
 * lenient: malformed parts are dropped rather than reported.
 */
#include "ir/normalize/security.h"
#include "ir/normalize/entries.h"

namespace quillmere {
namespace {

// Only `basic` and `bearer` are accepted, and `bearerFormat` is optional. A missing `scheme` is
// reported as None and any other string as Some(...), so both cases give the same error message.
Result<SecurityScheme> read_http_scheme(const DocumentValue& value, const std::string& at) {
  const auto scheme = string_entry(value, "scheme");
  if (scheme == "basic") return SecurityScheme{scheme::HttpBasic{}};
  if (scheme == "bearer") return SecurityScheme{scheme::HttpBearer{string_entry(value, "bearerFormat")}};
  const std::string shown = scheme ? "Some(" + debug_string(*scheme) + ")" : "None";
  return CoreError::invalid_spec(at, "unsupported http scheme " + shown);
}

Result<SecurityScheme> read_api_key_scheme(const DocumentValue& value, const std::string& at) {
  const auto in = string_entry(value, "in");
  if (!in) return CoreError::invalid_spec(at, "apiKey scheme missing `in`");
  // The match on `in` is exact and case-sensitive, so "Header" is rejected. `name` is checked only
  // after `in`, so a scheme missing both reports the `in` error.
  ApiKeyLocation location;
  if (*in == "header") {
    location = ApiKeyLocation::Header;
  } else if (*in == "query") {
    location = ApiKeyLocation::Query;
  } else if (*in == "cookie") {
    location = ApiKeyLocation::Cookie;
  } else {
    return CoreError::invalid_spec(at, "unsupported apiKey `in`: " + *in);
  }
  auto name = string_entry(value, "name");
  if (!name) return api_key_missing_name_error(at);
  return SecurityScheme{scheme::ApiKey{location, std::move(*name)}};
}

SecurityScheme read_oauth2_scheme(const DocumentValue& value) {
  const DocumentValue* flows = value.get("flows");
  // A `flows` that is not a mapping is treated as absent. Every flow then comes out empty, so an
  // oauth2 scheme never fails to read.
  if (flows != nullptr && flows->as_mapping() == nullptr) flows = nullptr;
  OAuthFlows out;
  out.implicit = read_oauth_flow(flows, "implicit");
  out.password = read_oauth_flow(flows, "password");
  out.client_credentials = read_oauth_flow(flows, "clientCredentials");
  out.authorization_code = read_oauth_flow(flows, "authorizationCode");
  return SecurityScheme{scheme::OAuth2{Box<OAuthFlows>(std::move(out))}};
}

Result<SecurityScheme> read_scheme(const DocumentValue& value, const std::string& at) {
  if (value.as_mapping() == nullptr) return CoreError::invalid_spec(at, "security scheme must be an object");
  const auto type = string_entry(value, "type");
  if (!type) return CoreError::invalid_spec(at, "security scheme missing `type`");
  if (*type == "http") return read_http_scheme(value, at);
  if (*type == "apiKey") return read_api_key_scheme(value, at);
  // Unlike the other types this reader has no failure path, so its plain SecurityScheme is
  // returned straight into the Result.
  if (*type == "oauth2") return read_oauth2_scheme(value);
  if (*type == "openIdConnect") {
    auto url = string_entry(value, "openIdConnectUrl");
    if (!url) return open_id_missing_url_error(at);
    return SecurityScheme{scheme::OpenIdConnect{std::move(*url)}};
  }
  return CoreError::invalid_spec(at, "unsupported security scheme type: " + *type);
}

}  // namespace

CoreError api_key_missing_name_error(std::string location) {
  return CoreError::invalid_spec(std::move(location), "apiKey scheme missing `name`");
}

CoreError open_id_missing_url_error(std::string location) {
  return CoreError::invalid_spec(std::move(location),
                                 "openIdConnect scheme missing `openIdConnectUrl`");
}

// Gives nullopt when `flows` is null or the named flow is missing or not a mapping. All three URLs
// are optional and taken as written.
std::optional<OAuthFlow> read_oauth_flow(const DocumentValue* flows, std::string_view name) {
  if (flows == nullptr) return std::nullopt;
  const DocumentValue* flow = flows->get(name);
  if (flow == nullptr || flow->as_mapping() == nullptr) return std::nullopt;
  OAuthFlow out;
  if (const DocumentValue* scopes = flow->get("scopes")) {
    if (const auto* entries = scopes->as_mapping()) {
      for (const auto& [key, description] : *entries) {
        const auto* scope = key.as_string();
        const auto* text = description.as_string();
        // Scopes whose name or description is not a string are skipped. A repeated scope name
        // keeps the last description.
        if (scope != nullptr && text != nullptr) out.scopes.insert_or_assign(*scope, *text);
      }
    }
  }
  out.authorization_url = string_entry(*flow, "authorizationUrl");
  out.token_url = string_entry(*flow, "tokenUrl");
  out.refresh_url = string_entry(*flow, "refreshUrl");
  return out;
}

Result<OrderedMap<SecurityScheme>> read_security_schemes(const DocumentValue& root) {
  OrderedMap<SecurityScheme> schemes;
  const DocumentValue* components = root.get("components");
  // A missing `components`, a missing section, or a section that is not a mapping each yield an
  // empty map, not an error.
  if (components == nullptr) return schemes;
  const DocumentValue* section = components->get("securitySchemes");
  if (section == nullptr) return schemes;
  const auto* entries = section->as_mapping();
  if (entries == nullptr) return schemes;
  for (const auto& [key, value] : *entries) {
    const auto* name = key.as_string();
    if (name == nullptr) {
      return CoreError::invalid_spec("#/components/securitySchemes",
                                     "security scheme name must be a string");
    }
    // The name is appended unescaped. For example, a scheme `api_key` is located at
    // #/components/securitySchemes/api_key.
    const std::string at = "#/components/securitySchemes/" + *name;
    auto scheme = QM_TRY(read_scheme(value, at));
    schemes.insert_or_assign(*name, std::move(scheme));
  }
  return schemes;
}

}  // namespace quillmere
