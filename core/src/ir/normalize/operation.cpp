/*
 * Lowers one path-item operation into an Operation. lower_operation merges the path-level and
 * operation parameters, lowers each parameter, the request body and the responses under the shared
 * read-only LowerContext, and rejects a repeated name/location pair. All of these use names
 * prefixed by the operation id in upper camel case, so inline schemas get distinct ids. The
 * operation's own `security` sequence is used when present; otherwise the document default
 * applies. parameter_key and operation_location are also used by callers elsewhere for matching
 * parameters and building error locations.
 */
#include "ir/normalize/operation.h"
#include "ir/normalize/entries.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <unordered_set>

#include "ir/normalize/responses.h"
#include "ir/normalize/schema.h"
#include "model/http_method.h"
#include "quillmere/core/case.h"

namespace quillmere {
namespace {

struct ParameterKeyHash {
  std::size_t operator()(const ParameterKey& k) const {
    const std::size_t a = std::hash<std::string>{}(k.name);
    const std::size_t b = std::hash<std::string>{}(k.in);
    // Mixes the two hashes asymmetrically, in the manner of boost::hash_combine, so swapping name
    // and location usually changes the hash.
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

std::optional<ParameterStyle> style_from_text(const std::string& text) {
  if (text == "simple") return ParameterStyle::Simple;
  if (text == "form") return ParameterStyle::Form;
  if (text == "spaceDelimited") return ParameterStyle::SpaceDelimited;
  if (text == "pipeDelimited") return ParameterStyle::PipeDelimited;
  if (text == "deepObject") return ParameterStyle::DeepObject;
  if (text == "label") return ParameterStyle::Label;
  if (text == "matrix") return ParameterStyle::Matrix;
  // An unknown style gives no value, and the caller then falls back to the default for the
  // location.
  return std::nullopt;
}

// A header parameter named Accept, Content-Type or Authorization (in any
// case): OpenAPI has such definitions ignored, since the client sets these
// headers itself from the body it sends, the response it reads and the
// configured authentication.
bool is_ignored_header(const DocumentValue& parameter) {
  if (parameter.as_mapping() == nullptr) return false;
  const auto in = string_entry(parameter, "in");
  const auto name = string_entry(parameter, "name");
  if (!in || *in != "header" || !name) return false;
  const auto equals = [&](std::string_view reserved) {
    // Only ASCII capitals are folded, and the four-iterator std::equal also requires equal
    // lengths. For example, "Content-Type" matches "content-type", but "Content-Types" does not.
    return std::equal(name->begin(), name->end(), reserved.begin(), reserved.end(), [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
  };
  return equals("accept") || equals("content-type") || equals("authorization");
}

Status lower_parameter(const DocumentValue& value, std::string_view prefix,
                       const std::string& location, const LowerContext& context,
                       OperationParameters& out) {
  if (value.as_mapping() == nullptr) {
    return CoreError::invalid_spec(location, "parameter must be an object");
  }
  auto name = string_entry(value, "name");
  if (!name) return CoreError::invalid_spec(location, "parameter missing `name`");
  auto in = string_entry(value, "in");
  if (!in) return CoreError::invalid_spec(location, "parameter missing `in`");
  const DocumentValue* schema = value.get("schema");
  if (schema == nullptr) {
    return CoreError::invalid_spec(location,
                                   "parameter " + debug_string(*name) + " missing `schema`");
  }
  std::optional<ParameterStyle> style;
  if (auto text = string_entry(value, "style")) style = style_from_text(*text);
  // The default is Form for query parameters and Simple for every other location, including when
  // `style` names an unknown style.
  if (!style) style = *in == "query" ? ParameterStyle::Form : ParameterStyle::Simple;

  Parameter parameter;
  // The naming path is a single segment. For example, prefix "ListPets" with parameter "limit"
  // names inline schemas after "ListPetsParamLimit".
  parameter.schema = QM_TRY(lower_type_ref(
      *schema, {std::string(prefix) + "Param" + to_upper_camel_case(*name)}, location, context));
  parameter.required = bool_entry(value, "required").value_or(false);
  parameter.description = string_entry(value, "description");
  parameter.deprecated = bool_entry(value, "deprecated").value_or(false);
  parameter.style = *style;
  // `explode` defaults to true only for the Form style.
  parameter.explode = bool_entry(value, "explode").value_or(*style == ParameterStyle::Form);
  // The name is moved only here because the lines above still read `*name`.
  parameter.name = std::move(*name);

  if (*in == "path") {
    out.path.push_back(std::move(parameter));
  } else if (*in == "query") {
    out.query.push_back(std::move(parameter));
  } else if (*in == "header") {
    out.header.push_back(std::move(parameter));
  } else {
    // Any other `in`, such as cookie, is rejected after its schema has already been lowered. The
    // error discards that work.
    return CoreError::invalid_spec(location, "unsupported parameter location `in: " + *in + "`");
  }
  return Ok{};
}

Result<std::optional<RequestBody>> lower_request_body(const DocumentValue& operation,
                                                      std::string_view prefix,
                                                      const std::string& location,
                                                      const LowerContext& context) {
  const DocumentValue* body = operation.get("requestBody");
  if (body == nullptr) return std::optional<RequestBody>{};
  if (body->as_mapping() == nullptr) {
    return CoreError::invalid_spec(location, "requestBody must be an object");
  }
  // A body with no JSON content schema yields no request body rather than an error.
  const DocumentValue* schema = json_content_schema(*body);
  if (schema == nullptr) return std::optional<RequestBody>{};
  RequestBody out;
  out.schema = QM_TRY(lower_type_ref(*schema, {std::string(prefix) + "Body"}, location, context));
  out.required = bool_entry(*body, "required").value_or(false);
  out.description = string_entry(*body, "description");
  out.content_type = ContentType::Json;
  return std::optional<RequestBody>(std::move(out));
}

}  // namespace

ParameterKey parameter_key(const DocumentValue& parameter) {
  ParameterKey key;
  // A non-mapping parameter, or one missing `name` or `in`, gets empty strings. Two such
  // parameters therefore produce equal keys.
  if (parameter.as_mapping() == nullptr) return key;
  key.name = string_entry(parameter, "name").value_or("");
  key.in = string_entry(parameter, "in").value_or("");
  return key;
}

std::string operation_location(std::string_view path, HttpMethod method) {
  std::string at = "#/paths/";
  at += path;
  at += '/';
  at += fmt_http_method(method);
  return at;
}

Result<Operation> lower_operation(const DocumentValue& operation, HttpMethod method,
                                  std::string_view path,
                                  const DocumentValue::Sequence* path_parameters,
                                  const DocumentValue::Sequence* default_security,
                                  const LowerContext& context) {
  const std::string location = operation_location(path, method);

  // The merged list: path-level parameters the operation does not redeclare
  // (same name and location), then the operation's own, duplicates kept;
  // the header parameters a client never takes from its caller are left out.
  const DocumentValue* own_value = operation.get("parameters");
  const DocumentValue::Sequence* own = own_value == nullptr ? nullptr : own_value->as_sequence();
  std::vector<const DocumentValue*> merged;
  // Own keys are gathered only when there are path-level parameters to filter, since they are used
  // for nothing else.
  if (path_parameters != nullptr && !path_parameters->empty()) {
    std::unordered_set<ParameterKey, ParameterKeyHash> own_keys;
    if (own != nullptr) {
      for (const auto& p : *own) own_keys.insert(parameter_key(p));
    }
    for (const auto& p : *path_parameters) {
      if (!own_keys.contains(parameter_key(p)) && !is_ignored_header(p)) merged.push_back(&p);
    }
  }
  if (own != nullptr) {
    for (const auto& p : *own)
      if (!is_ignored_header(p)) merged.push_back(&p);
  }

  Operation out;
  out.method = method;
  out.path = std::string(path);
  if (auto id = string_entry(operation, "operationId")) {
    out.id = std::move(*id);
  } else {
    // Without `operationId`, the method key and path form the id; for example, "get" and "/pets"
    // give "get_/pets".
    out.id = std::string(http_method_key(method)) + "_" + out.path;
  }
  // Every inline schema of this operation is named under this prefix.
  const std::string prefix = to_upper_camel_case(out.id);

  if (const DocumentValue* tags = operation.get("tags")) {
    if (const auto* items = tags->as_sequence()) {
      for (const auto& item : *items) {
        if (const auto* tag = item.as_string()) out.tags.push_back(*tag);
      }
    }
  }

  const DocumentValue* responses = operation.get("responses");
  // `responses` is checked before any parameter is lowered, so an operation without it fails with
  // this message first.
  if (responses == nullptr || responses->as_mapping() == nullptr) {
    return CoreError::invalid_spec(location, "operation missing `responses`");
  }

  out.summary = string_entry(operation, "summary");
  out.description = string_entry(operation, "description");
  out.deprecated = bool_entry(operation, "deprecated").value_or(false);

  for (const DocumentValue* parameter : merged) {
    QM_TRY_VOID(lower_parameter(*parameter, prefix, location, context, out.parameters));
  }
  // Every merged parameter now has a string name and a known location.  Two
  // with the same pair are no valid operation: a request can carry only one
  // of them, and a generated method would take the same argument twice.
  std::unordered_set<ParameterKey, ParameterKeyHash> seen;
  for (const DocumentValue* parameter : merged) {
    ParameterKey key = parameter_key(*parameter);
    // Because the path-level copies of overridden parameters were dropped, only repeats within one
    // level, or an exact repeat across levels, reach this error.
    if (seen.contains(key)) {
      return CoreError::invalid_spec(
          location, "parameter " + debug_string(key.name) + " is declared twice with `in: " +
                        key.in + "`; the parameters of an operation must differ in name or location");
    }
    seen.insert(std::move(key));
  }
  out.request_body = QM_TRY(lower_request_body(operation, prefix, location, context));
  out.responses = QM_TRY(lower_responses(*responses, prefix, location, context));

  const DocumentValue* own_security = operation.get("security");
  if (own_security != nullptr && own_security->as_sequence() != nullptr) {
    // An own `security` sequence replaces the default even when it is empty. A non-sequence value
    // falls back to the document default.
    out.security = collect_security_requirements(*own_security->as_sequence());
  } else if (default_security != nullptr) {
    out.security = collect_security_requirements(*default_security);
  }
  return out;
}

}  // namespace quillmere
