/*
 * Finds the type references an operation owns and rewrites schema names across a model. Renamer
 * keeps a work stack of TypeRef and TypeKind pointers. Each rewrite call pushes one root and
 * drains the stack, renaming the names it meets and pushing the children of every node.
 * rename_schemas first runs it over the schema bodies, then rebuilds the schema map's keys, then
 * covers instantiations and operations.
 */
#include "ir/operation/walk.h"

#include <utility>
#include <variant>

#include "quillmere/core/overloaded.h"

namespace quillmere {

std::vector<TypeRef*> operation_type_refs(Operation& op) {
  std::vector<TypeRef*> refs;
  for (auto* list : {&op.parameters.path, &op.parameters.query, &op.parameters.header})
    for (Parameter& p : *list) refs.push_back(&p.schema);
  if (op.request_body) refs.push_back(&op.request_body->schema);
  auto add_response = [&refs](Response& r) {
    if (r.schema) refs.push_back(&*r.schema);
    for (auto& [name, header] : r.headers) refs.push_back(&header.schema);
  };
  add_response(op.responses.success);
  for (Response& r : op.responses.other_2xx) add_response(r);
  for (Response& r : op.responses.errors) add_response(r);
  if (op.responses.default_response) add_response(*op.responses.default_response);
  return refs;
}

namespace {

// Rewrites names with an explicit work list rather than recursion: a model
// built from a deeply nested document must not exhaust the stack here.
class Renamer {
 public:
  // Holds the map by reference, so the map must outlive the renamer.
  explicit Renamer(const std::map<std::string, std::string>& renames) : renames_(renames) {}

  void rewrite(TypeRef& ref) {
    work_.emplace_back(&ref);
    drain();
  }
  void rewrite(TypeKind& kind) {
    work_.emplace_back(&kind);
    drain();
  }

 private:
  void rename(std::string& name) const {
    auto it = renames_.find(name);
    if (it != renames_.end()) name = it->second;
  }

  // Takes the newest item first, so the walk is depth-first. The stack is empty again whenever
  // drain returns.
  void drain() {
    while (!work_.empty()) {
      auto item = work_.back();
      work_.pop_back();
      if (auto* ref = std::get_if<TypeRef*>(&item)) {
        visit_ref(**ref);
      } else {
        visit_kind(*std::get<TypeKind*>(item));
      }
    }
  }

  // Only NamedRef names and instance targets are renamed here; an inline schema pushes its kind
  // and an instance pushes its arguments.
  void visit_ref(TypeRef& ref) {
    std::visit(Overloaded{
                   [this](NamedRef& n) { rename(n.name); },
                   [this](InlineRef& i) { work_.emplace_back(&i.schema->kind); },
                   [this](TypeInstance& inst) {
                     rename(inst.target);
                     for (auto& [param, arg] : inst.args) work_.emplace_back(&arg);
                   },
               },
               ref.v);
  }

  void visit_kind(TypeKind& kind) {
    std::visit(Overloaded{
                   [this](kind::Array& a) { work_.emplace_back(&a.items); },
                   [this](kind::Object& o) {
                     for (auto& [name, prop] : o.properties) work_.emplace_back(&prop.schema);
                     if (auto* s = std::get_if<AdditionalProperties::Schema>(&o.additional.v))
                       work_.emplace_back(&s->schema);
                   },
                   [this](kind::OneOf& o) {
                     for (TypeRef& v : o.variants) work_.emplace_back(&v);
                     // Mapping values are schema names rather than TypeRefs, so they are renamed
                     // in place instead of being queued.
                     if (o.discriminator)
                       for (auto& [value, target] : o.discriminator->mapping) rename(target);
                   },
                   [this](kind::AnyOf& a) {
                     for (TypeRef& v : a.variants) work_.emplace_back(&v);
                   },
                   [this](kind::AllOf& a) {
                     for (TypeRef& p : a.parts) work_.emplace_back(&p);
                   },
                   [this](kind::Alias& a) { work_.emplace_back(&a.target); },
                   [this](kind::Nullable& n) { work_.emplace_back(n.inner.get()); },
                   [this](kind::Tuple& t) {
                     for (TypeRef& i : t.items) work_.emplace_back(&i);
                   },
                   [](kind::Bool&) {},
                   [](kind::Integer&) {},
                   [](kind::Number&) {},
                   [](kind::String&) {},
                   [](kind::Enum&) {},
                   [](kind::Any&) {},
                   [](kind::Never&) {},
                   [](kind::Null&) {},
                   [](kind::TypeParam&) {},
               },
               kind.v);
  }

  const std::map<std::string, std::string>& renames_;
  // References and kinds share one stack, so both are visited in a single order.
  std::vector<std::variant<TypeRef*, TypeKind*>> work_;
};

}  // namespace

void rekey_schema_map(OrderedMap<Schema>& schemas) {
  OrderedMap<Schema> rebuilt;
  rebuilt.reserve(schemas.size());
  for (auto& [key, schema] : schemas) {
    // The id is copied before the schema is moved, because both come from the same entry within
    // one call.
    std::string id = schema.id;
    rebuilt.insert_or_assign(std::move(id), std::move(schema));
  }
  schemas = std::move(rebuilt);
}

void rename_schemas(ApiModel& model, const std::map<std::string, std::string>& renames) {
  if (renames.empty()) return;
  Renamer renamer(renames);
  for (auto& [key, schema] : model.schemas) {
    // Looks up by the schema's id rather than its map key; the keys are brought in line only by
    // rekey_schema_map below.
    auto it = renames.find(schema.id);
    if (it != renames.end()) schema.id = it->second;
    renamer.rewrite(schema.kind);
  }
  // Rekeying after the loop keeps the map's keys fixed while it is being iterated.
  rekey_schema_map(model.schemas);
  // Instantiations keep their own keys; only the references they hold are rewritten.
  for (auto& [name, ref] : model.instantiations) renamer.rewrite(ref);
  for (Operation& op : model.operations)
    for (TypeRef* ref : operation_type_refs(op)) renamer.rewrite(*ref);
}

}  // namespace quillmere
