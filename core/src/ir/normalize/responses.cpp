/*
 * Lowers an operation's `responses` mapping into a Responses value, and reads security requirement
 * sequences. lower_responses first scans every key for the lowest 2xx status, then lowers each
 * numeric-key response through lower_response, naming its schema after the prefix, and sorts the
 * results into the success response, the other 2xx ones and the errors; `default` is lowered last.
 * lower_response takes the JSON body schema from json_content_schema and turns each header into a
 * simple-style Parameter. parse_status_key decides which keys count as statuses in both passes.
 */
#include "ir/normalize/responses.h"
#include "ir/normalize/entries.h"

#include <algorithm>
#include <cassert>

#include "ir/normalize/schema.h"
#include "quillmere/core/case.h"

namespace quillmere {
namespace {

bool is_2xx(std::uint32_t status) { return status >= 200 && status <= 299; }

}  // namespace

// Returns nothing for a non-string key. "+204" gives 204; "2XX", "default", "" and a lone "+" give
// nothing.
std::optional<std::uint16_t> parse_status_key(const DocumentValue& key) {
  const auto* text = key.as_string();
  if (text == nullptr) return std::nullopt;
  std::string_view digits = *text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // The check after each digit keeps the running value at most 65535, so the next step stays
    // under 655359 and never wraps the 32-bit value; "000204" still reads as 204.
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Leading zeros may make the text long; the value alone decides.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

// Null when `content` or the "application/json" entry is missing or not a mapping; a present media
// type without `schema` also gives null.
const DocumentValue* json_content_schema(const DocumentValue& holder) {
  const DocumentValue* content = holder.get("content");
  if (content == nullptr || content->as_mapping() == nullptr) return nullptr;
  const DocumentValue* media = content->get("application/json");
  if (media == nullptr || media->as_mapping() == nullptr) return nullptr;
  return media->get("schema");
}

Result<Response> lower_response(std::uint16_t status, const DocumentValue& value,
                                const std::string& name, const std::string& location,
                                const LowerContext& context) {
  Response response;
  response.status = status;
  // A response that is not a mapping keeps only its status: no schema, description or headers.
  if (value.as_mapping() == nullptr) return response;
  if (const DocumentValue* schema = json_content_schema(value)) {
    // The body schema is named `name` itself, for example "GetPetResponse" or "GetPetResponse404".
    response.schema = QM_TRY(lower_type_ref(*schema, {name}, location, context));
  }
  response.description = string_entry(value, "description");
  const DocumentValue* headers = value.get("headers");
  const auto* entries = headers == nullptr ? nullptr : headers->as_mapping();
  if (entries == nullptr) return response;
  for (const auto& [key, header] : *entries) {
    const auto* header_name = key.as_string();
    if (header_name == nullptr) continue;
    const DocumentValue* schema = header.as_mapping() == nullptr ? nullptr : header.get("schema");
    // A header without a mapping value or without `schema` fails the whole lowering, not just that
    // header.
    if (schema == nullptr) {
      return CoreError::invalid_spec(
          location, "response header " + debug_string(*header_name) + " missing `schema`");
    }
    Parameter parameter;
    parameter.name = *header_name;
    // Header schemas are named after the response, e.g. "GetPetResponse" then "Header" then the
    // header name in upper camel case.
    parameter.schema = QM_TRY(lower_type_ref(
        *schema, {name + "Header" + to_upper_camel_case(*header_name)}, location, context));
    parameter.required = bool_entry(header, "required").value_or(false);
    parameter.description = string_entry(header, "description");
    // Headers are always simple style, unexploded and not deprecated, whatever the header object
    // says.
    parameter.deprecated = false;
    parameter.style = ParameterStyle::Simple;
    parameter.explode = false;
    // A later header with the same name replaces an earlier one.
    response.headers.insert_or_assign(*header_name, std::move(parameter));
  }
  return response;
}

Result<Responses> lower_responses(const DocumentValue& responses, std::string_view prefix,
                                  const std::string& location, const LowerContext& context) {
  const auto* entries = responses.as_mapping();
  // Callers must pass a mapping.
  assert(entries != nullptr);
  std::optional<std::uint16_t> success_status;
  for (const auto& entry : *entries) {
    const auto status = parse_status_key(entry.first);
    // The lowest 2xx wins: keys "201", "200" and "404" choose 200.
    if (status && is_2xx(*status) && (!success_status || *status < *success_status)) {
      success_status = status;
    }
  }
  if (!success_status) return CoreError::invalid_spec(location, "operation has no 2xx response");

  std::vector<Response> lowered;
  for (const auto& [key, value] : *entries) {
    const auto status = parse_status_key(key);
    if (!status) continue;
    // With prefix "GetPet": 200 as success gives "GetPetResponse", 201 gives "GetPetResponse201",
    // 404 gives "GetPetResponse404".
    std::string name = std::string(prefix) + "Response";
    if (*status != *success_status) name += std::to_string(*status);
    lowered.push_back(QM_TRY(lower_response(*status, value, name, location, context)));
  }

  Responses out;
  bool success_taken = false;
  for (auto& response : lowered) {
    // Only the first response with the success status in document order becomes `success`; another
    // key with the same value, such as "+200" after "200", goes to other_2xx.
    if (!success_taken && response.status == *success_status) {
      out.success = std::move(response);
      success_taken = true;
    } else if (is_2xx(response.status)) {
      out.other_2xx.push_back(std::move(response));
    } else {
      out.errors.push_back(std::move(response));
    }
  }
  assert(success_taken && "the success status was found among these same keys");
  const auto by_status = [](const Response& a, const Response& b) { return a.status < b.status; };
  // Stable sorts keep document order among responses with equal status.
  std::stable_sort(out.other_2xx.begin(), out.other_2xx.end(), by_status);
  std::stable_sort(out.errors.begin(), out.errors.end(), by_status);

  // `default` is not a status key, so the loop above skipped it; it is lowered with status 0.
  if (const DocumentValue* fallback = responses.get("default")) {
    out.default_response = QM_TRY(lower_response(
        0, *fallback, std::string(prefix) + "DefaultResponse", location, context));
  }
  return out;
}

// Each mapping element becomes one requirement, an empty mapping giving one with no schemes;
// non-mapping elements and non-string scheme names are skipped, a non-sequence value gives no
// scopes, non-string scopes are dropped, and a repeated scheme name keeps its last scopes.
std::vector<SecurityRequirement> collect_security_requirements(
    const DocumentValue::Sequence& values) {
  std::vector<SecurityRequirement> requirements;
  for (const auto& element : values) {
    const auto* entries = element.as_mapping();
    if (entries == nullptr) continue;
    SecurityRequirement requirement;
    for (const auto& [key, value] : *entries) {
      const auto* name = key.as_string();
      if (name == nullptr) continue;
      std::vector<std::string> scopes;
      if (const auto* items = value.as_sequence()) {
        for (const auto& item : *items) {
          if (const auto* scope = item.as_string()) scopes.push_back(*scope);
        }
      }
      requirement.schemes.insert_or_assign(*name, std::move(scopes));
    }
    requirements.push_back(std::move(requirement));
  }
  return requirements;
}

}  // namespace quillmere
