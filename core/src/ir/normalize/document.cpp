#include "ir/normalize/document.h"
#include "ir/normalize/entries.h"

#include <cassert>
#include <deque>

#include "ir/normalize/components.h"
#include "ir/normalize/operation.h"
#include "ir/normalize/security.h"
#include "ir/operation/walk.h"
#include "quillmere/core/path_template.h"

namespace quillmere {
namespace {

Result<SpecInfo> read_info(const DocumentValue& root) {
  const DocumentValue* info = root.get("info");
  if (info == nullptr || info->as_mapping() == nullptr) {
    return CoreError::invalid_spec("#/info", "missing `info` object");
  }
  SpecInfo spec;
  auto title = string_entry(*info, "title");
  if (!title) return CoreError::invalid_spec("#/info/title", "missing `info.title`");
  auto version = string_entry(*info, "version");
  if (!version) return CoreError::invalid_spec("#/info/version", "missing `info.version`");
  spec.title = std::move(*title);
  spec.version = std::move(*version);
  spec.description = string_entry(*info, "description");
  if (const auto* servers = sequence_entry(root, "servers")) {
    auto cursor = servers->begin();
    while (auto server = next_server(cursor, servers->end())) spec.servers.push_back(std::move(*server));
  }
  return spec;
}

// A URL parser removes a "." segment of the path, and a ".." one with the
// segment before it, so the request would go to another path.
Status check_literal_segments(const Operation& operation) {
  for (const auto& segment : split_path_template(operation.path, operation.parameters.path).segments) {
    if (segment.size() == 1 && !segment.front().is_param() && is_dot_segment(segment.front().text)) {
      return unexpected(CoreError::invalid_spec(
          "#/paths/" + operation.path, "path must not hold a `.` or `..` segment: " + segment.front().text));
    }
  }
  return Ok{};
}

Result<std::vector<Operation>> read_operations(const DocumentValue& root,
                                               const LowerContext& context) {
  std::vector<Operation> operations;
  const DocumentValue* paths = root.get("paths");
  const auto* entries = paths == nullptr ? nullptr : paths->as_mapping();
  if (entries == nullptr) return operations;
  const DocumentValue::Sequence* default_security = sequence_entry(root, "security");
  for (const auto& [key, item] : *entries) {
    const auto* path = key.as_string();
    if (path == nullptr || path->starts_with("x-")) continue;
    // Clients append the path to the base URL: text before the first "/"
    // would land in its authority (a user name, a port, a longer host).
    if (!path->starts_with('/')) {
      return CoreError::invalid_spec("#/paths/" + *path, "path must begin with `/`");
    }
    if (item.as_mapping() == nullptr) continue;
    const DocumentValue::Sequence* path_parameters = sequence_entry(item, "parameters");
    for (HttpMethod method : kHttpMethods) {
      const std::string_view method_key = http_method_key(method);
      const DocumentValue* operation = item.get(method_key);
      if (operation == nullptr) continue;
      if (operation->as_mapping() == nullptr) {
        return CoreError::invalid_spec("#/paths/" + *path + "/" + std::string(method_key),
                                       "operation must be an object");
      }
      operations.push_back(QM_TRY(lower_operation(*operation, method, *path, path_parameters,
                                                  default_security, context)));
      QM_TRY_VOID(check_literal_segments(operations.back()));
    }
  }
  return operations;
}

}  // namespace

std::optional<Server> next_server(DocumentValue::Sequence::const_iterator& cursor,
                                  DocumentValue::Sequence::const_iterator end) {
  while (cursor != end) {
    const DocumentValue& element = *cursor++;
    if (element.as_mapping() == nullptr) continue;
    auto url = string_entry(element, "url");
    if (!url) continue;
    return Server{std::move(*url), string_entry(element, "description")};
  }
  return std::nullopt;
}

void lift_operation_schemas(std::vector<Operation>& operations, OrderedMap<Schema>& schemas) {
  // Shared by all operations, so no two lifted schemas, and no lifted schema
  // and component, ever share a name.
  TakenNames taken;
  for (const auto& entry : schemas) taken.insert(entry.first);
  for (auto& operation : operations) {
    std::vector<Schema> lifted;
    for (TypeRef* ref : operation_type_refs(operation)) lift_type_ref(*ref, taken, lifted);
    std::deque<Schema> queue(std::make_move_iterator(lifted.begin()),
                             std::make_move_iterator(lifted.end()));
    while (!queue.empty()) {
      Schema schema = std::move(queue.front());
      queue.pop_front();
      std::vector<Schema> nested;
      lift_inline_objects(schema.kind, taken, nested);
      schema.synthesized_from = operation.id;
      std::string id = schema.id;
      schemas.insert_or_assign(std::move(id), std::move(schema));
      for (auto& s : nested) queue.push_back(std::move(s));
    }
  }
}

Result<ApiModel> read_document(const DocumentValue& document, const Sha256Digest& source_hash) {
  ApiModel model;
  model.spec = QM_TRY(read_info(document));
  ComponentSchemas components = QM_TRY(lower_component_schemas(document));
  model.schemas = std::move(components.schemas);
  model.instantiations = std::move(components.instantiations);
  // The operations are lowered under the completed context of the component
  // schemas: the same index and envelope names a second build_ref_index and
  // resolve_envelopes would give, without type parameters or an enclosing
  // component, at no second cost.
  assert(components.context.type_params.empty() && !components.context.enclosing.has_value());
  model.operations = QM_TRY(read_operations(document, components.context));
  lift_operation_schemas(model.operations, model.schemas);
  model.security_schemes = QM_TRY(read_security_schemes(document));
  model.source_hash = source_hash;
  return model;
}

}  // namespace quillmere
