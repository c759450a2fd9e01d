#include "ir/normalize/components.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <unordered_set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <fmt/format.h>

#include "ir/dynamic/envelopes.h"
#include "ir/normalize/refs.h"
#include "ir/normalize/schema.h"
#include "quillmere/core/case.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/strong_components.h"

namespace quillmere {

namespace {

using NameSet = std::set<std::string, std::less<>>;

bool is_object_with_properties(const TypeKind& kind) {
  const auto* object = kind.get_if<kind::Object>();
  return object != nullptr && !object->properties.empty();
}

// The inline schema a reference owns, or null.
Schema* inline_schema_of(TypeRef& ref) {
  auto* in = std::get_if<InlineRef>(&ref.v);
  return in ? in->schema.get() : nullptr;
}

Schema null_schema() {
  Schema s;
  s.id = "Null";
  s.kind = TypeKind{kind::Null{}};
  return s;
}

// Whether the first character of the text is a letter.
bool starts_with_letter(std::string_view text) {
  if (text.empty()) return false;
  std::int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data()), i,
          static_cast<std::int32_t>(text.size()), c);
  return c >= 0 && u_isalpha(c);
}

// Checks that the names the emitters give an envelope's type parameters are
// usable identifiers and clash with nothing.
Status check_type_param_names(const SettledComponents& settled, const OrderedMap<Schema>& schemas,
                               const ComponentNames& names) {
  // UpperCamelCase of each schema id -> the first id in map order with it.
  std::unordered_map<std::string, std::string_view> schema_by_camel;
  std::unordered_set<std::string> component_names;
  bool prepared = false;

  for (const auto& [key, entry] : settled) {
    const auto* envelope = std::get_if<SettledComponent::Envelope>(&entry.v);
    if (envelope == nullptr) continue;
    if (!prepared) {
      for (const auto& [id, schema] : schemas) schema_by_camel.try_emplace(to_upper_camel_case(id), id);
      for (const auto& [k, e] : settled) component_names.insert(*names.name_of(k));
      prepared = true;
    }
    const std::string pointer = component_pointer(key);
    // Emitted name -> the first anchor that emits it.
    std::unordered_map<std::string, std::size_t> emitted;
    for (std::size_t i = 0; i < envelope->anchors.size(); ++i) {
      const std::string& anchor = envelope->anchors[i];
      std::string name = to_upper_camel_case(anchor);
      if (!starts_with_letter(name)) {
        return unexpected(CoreError::invalid_spec(
            pointer, fmt::format("generic envelope {} declares $dynamicAnchor {}, whose type "
                                 "parameter would be emitted as {}, which does not begin with a "
                                 "letter; rename the $dynamicAnchor",
                                 debug_string(key), debug_string(anchor), debug_string(name))));
      }
      if (auto earlier = emitted.find(name); earlier != emitted.end()) {
        return unexpected(CoreError::invalid_spec(
            pointer, fmt::format("generic envelope {} declares $dynamicAnchor {} and "
                                 "$dynamicAnchor {}, whose type parameters both emit as {}; "
                                 "rename one of the $dynamicAnchors",
                                 debug_string(key), debug_string(envelope->anchors[earlier->second]),
                                 debug_string(anchor), debug_string(name))));
      }
      if (to_lower_camel_case(anchor) == "z") {
        return unexpected(CoreError::invalid_spec(
            pointer, fmt::format("generic envelope {} declares $dynamicAnchor {}, whose type "
                                 "parameter is emitted as \"z\", which shadows the zod import "
                                 "(`import {{ z }} from \"zod\"`) in the generated factory; "
                                 "rename the $dynamicAnchor",
                                 debug_string(key), debug_string(anchor))));
      }
      if (auto it = schema_by_camel.find(name); it != schema_by_camel.end()) {
        const std::string id(it->second);
        const std::string what =
            component_names.contains(id)
                ? fmt::format("component {}", debug_string(id))
                : fmt::format("the schema {} quillmere lifts out of an inline object",
                              debug_string(id));
        return unexpected(CoreError::invalid_spec(
            pointer, fmt::format("generic envelope {} declares $dynamicAnchor {}, whose type "
                                 "parameter is emitted as {}, which is already the name of {}; "
                                 "rename the $dynamicAnchor",
                                 debug_string(key), debug_string(anchor), debug_string(name),
                                 what)));
      }
      emitted.try_emplace(std::move(name), i);
    }
  }
  return Ok{};
}

// No schema lifted out of an inline object may use a type parameter: it
// declares none.
Status check_lifted_type_params(const SettledComponents& settled,
                                const OrderedMap<Schema>& schemas) {
  for (const auto& [id, schema] : schemas) {
    NameSet used;
    collect_type_params(schema.kind, used);
    if (used.empty()) continue;
    const std::unordered_set<std::string_view> declared(schema.type_params.begin(),
                                                        schema.type_params.end());
    for (const std::string& name : used) {
      if (declared.contains(name)) continue;
      std::string location = "#/components/schemas";
      for (const auto& [key, entry] : settled) {
        const auto* envelope = std::get_if<SettledComponent::Envelope>(&entry.v);
        if (envelope && std::find(envelope->anchors.begin(), envelope->anchors.end(), name) !=
                            envelope->anchors.end()) {
          location = component_pointer(key);
          break;
        }
      }
      return unexpected(CoreError::invalid_spec(
          location,
          fmt::format("$dynamicRef {} sits inside an inline object, which quillmere lifts into a "
                      "schema of its own ({}); a lifted schema declares no type parameters, so "
                      "give the inline object its own named component instead",
                      debug_string(fmt::format("#{}", name)), debug_string(id))));
    }
  }
  return Ok{};
}

// The key of the component at index i of `schemas` (components alone).
const std::string& component_key(std::size_t i, const OrderedMap<Schema>& schemas,
                                 const ComponentNames& names) {
  return *names.key_of(schemas.entry(i).first);
}

// A cycle of components (its first again at the end) as messages show it:
// "a" -> "b" -> "a".
std::string cycle_text(const std::vector<std::size_t>& cycle, const OrderedMap<Schema>& schemas,
                       const ComponentNames& names) {
  std::string path;
  for (std::size_t j : cycle) {
    if (!path.empty()) path += " -> ";
    path += debug_string(component_key(j, schemas, names));
  }
  return path;
}

// A component that is only a `$ref`, and whose `$ref` leads back to it
// through other components that are only a `$ref`, names no type at all.
// Refused at the cycle's first component in document order.  `schemas`
// holds the components alone, in document order.
Status reject_reference_cycles(const OrderedMap<Schema>& schemas, const ComponentNames& names) {
  constexpr std::size_t npos = OrderedMap<Schema>::npos;
  const auto target_of = [&](std::size_t i) {
    const auto* alias = schemas.entry(i).second.kind.get_if<kind::Alias>();
    const auto* named = alias ? std::get_if<NamedRef>(&alias->target.v) : nullptr;
    return named ? schemas.index_of(named->name) : npos;
  };
  // Each component is followed once: 1 while on the chain being followed,
  // 2 once known to lead to no cycle not already reported.
  std::vector<char> state(schemas.size(), 0);
  std::vector<std::size_t> chain;
  for (std::size_t start = 0; start < schemas.size(); ++start) {
    chain.clear();
    std::size_t i = start;
    while (i != npos && state[i] == 0) {
      state[i] = 1;
      chain.push_back(i);
      i = target_of(i);
    }
    if (i != npos && state[i] == 1) {
      std::vector<std::size_t> cycle(std::find(chain.begin(), chain.end(), i), chain.end());
      std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
      cycle.push_back(cycle.front());
      const std::string& key = component_key(cycle.front(), schemas, names);
      return unexpected(CoreError::invalid_spec(
          component_pointer(key),
          fmt::format("component {} is only a $ref, and following such $refs leads back to it "
                      "({}), so it names no type",
                      debug_string(key), cycle_text(cycle, schemas, names))));
    }
    for (std::size_t j : chain) state[j] = 2;
  }
  return Ok{};
}

// The components a kind reaches without passing through a value of its
// own: through aliases, `oneOf`/`anyOf` variants, `allOf` parts, nullable
// wrappers and the inline schemas in those places, never through object
// properties, additional properties, array or tuple items, or an instance.
void transparent_targets(const TypeKind& root, const OrderedMap<Schema>& schemas,
                         std::vector<std::size_t>& out) {
  std::vector<const TypeKind*> pending{&root};  // inline schemas nest as deep as the document
  const auto follow = [&](const TypeRef& ref) {
    if (const auto* named = std::get_if<NamedRef>(&ref.v)) {
      if (const std::size_t i = schemas.index_of(named->name); i != OrderedMap<Schema>::npos)
        out.push_back(i);
    } else if (const auto* in = std::get_if<InlineRef>(&ref.v)) {
      pending.push_back(&in->schema->kind);
    }
  };
  const auto follow_all = [&](const std::vector<TypeRef>& refs) {
    for (const TypeRef& ref : refs) follow(ref);
  };
  while (!pending.empty()) {
    const TypeKind* kind = pending.back();
    pending.pop_back();
    std::visit(Overloaded{
                   [&](const kind::Alias& k) { follow(k.target); },
                   [&](const kind::OneOf& k) { follow_all(k.variants); },
                   [&](const kind::AnyOf& k) { follow_all(k.variants); },
                   [&](const kind::AllOf& k) { follow_all(k.parts); },
                   [&](const kind::Nullable& k) { pending.push_back(k.inner.get()); },
                   [](const kind::Bool&) {}, [](const kind::Integer&) {}, [](const kind::Number&) {},
                   [](const kind::String&) {}, [](const kind::Array&) {}, [](const kind::Object&) {},
                   [](const kind::Enum&) {}, [](const kind::Any&) {}, [](const kind::Never&) {},
                   [](const kind::Null&) {}, [](const kind::Tuple&) {}, [](const kind::TypeParam&) {},
               },
               kind->v);
  }
}

// A component that leads back to itself through aliases, union variants,
// `allOf` parts and nullable wrappers alone describes no value: each step
// only says the value is one of the next step's (a class would inherit
// itself, a union alias would contain itself).  A recursive type passes
// through a property or items on its way back, and stays.  Refused at the
// first component in document order that lies on such a cycle, naming one
// shortest cycle through it.  `schemas` holds the components alone.
Status reject_transparent_cycles(const OrderedMap<Schema>& schemas, const ComponentNames& names) {
  std::vector<std::vector<std::size_t>> edges(schemas.size());
  for (std::size_t i = 0; i < schemas.size(); ++i)
    transparent_targets(schemas.entry(i).second.kind, schemas, edges[i]);
  const std::vector<bool> cyclic = cyclic_nodes(edges);
  const auto first = std::find(cyclic.begin(), cyclic.end(), true);
  if (first == cyclic.end()) return Ok{};
  const std::size_t start = static_cast<std::size_t>(first - cyclic.begin());

  // Breadth first from the start until an edge leads back to it.
  constexpr std::size_t npos = OrderedMap<Schema>::npos;
  std::vector<std::size_t> parent(schemas.size(), npos);
  std::vector<std::size_t> queue{start};
  std::size_t last = npos;
  for (std::size_t q = 0; q < queue.size() && last == npos; ++q) {
    for (std::size_t next : edges[queue[q]]) {
      if (next == start) {
        last = queue[q];
        break;
      }
      if (parent[next] == npos) {
        parent[next] = queue[q];
        queue.push_back(next);
      }
    }
  }
  assert(last != npos && "a node on a cycle reaches itself");
  std::vector<std::size_t> cycle{start};
  for (std::size_t i = last; i != start; i = parent[i]) cycle.push_back(i);
  std::reverse(cycle.begin() + 1, cycle.end());
  cycle.push_back(start);

  const std::string& key = component_key(start, schemas, names);
  return unexpected(CoreError::invalid_spec(
      component_pointer(key),
      fmt::format("component {} leads back to itself through `$ref`s, `oneOf`/`anyOf` variants, "
                  "`allOf` parts and nullable types alone ({}), so it names no type; a recursive "
                  "type must pass through an object property or array items",
                  debug_string(key), cycle_text(cycle, schemas, names))));
}

// Lowers one component; `context` carries its type parameters and `$id`
// for the duration of the call only.
Result<Schema> lower_component(const std::string& key, const DocumentValue& value,
                               const std::vector<std::string>& anchors, LowerContext& context) {
  const std::string location = component_pointer(key);
  // A key whose name an earlier key took is named, with its inline
  // schemas, after the name it was given instead.
  const std::string& name = *context.component_names.name_of(key);
  NamingPath path{name == upper_first(key) ? key : name};
  context.type_params = anchors;
  context.enclosing.reset();
  if (value.as_mapping()) {
    if (const DocumentValue* id = value.get("$id"); id && id->as_string())
      context.enclosing = resolve_component_id(key, *id->as_string());
  }
  Result<Schema> lowered = lower_named_schema(value, path, location, context);
  context.type_params.clear();
  context.enclosing.reset();
  if (!lowered) return lowered;

  Schema schema = std::move(lowered).value();
  schema.type_params = anchors;
  if (!anchors.empty()) {
    NameSet used;
    collect_type_params(schema.kind, used);
    std::vector<std::string> unused;
    for (const std::string& anchor : anchors)
      if (!used.contains(anchor)) unused.push_back(anchor);
    if (!unused.empty()) {
      return unexpected(CoreError::invalid_spec(
          location, fmt::format("generic envelope {} declares $dynamicAnchor(s) {} whose "
                                "$dynamicRef sits in a position quillmere does not read as a "
                                "schema, so the parameter could never be substituted",
                                debug_string(key), debug_string_list(unused))));
    }
  }
  return schema;
}

}  // namespace

Result<ComponentSchemas> lower_component_schemas(const DocumentValue& document) {
  ComponentSchemas out;
  out.context = QM_TRY(build_ref_index(document));
  const SettledComponents settled = QM_TRY(resolve_envelopes(document, out.context));

  for (const auto& [key, entry] : settled) {
    if (const auto* inst = std::get_if<SettledComponent::Instantiated>(&entry.v))
      out.instantiations.insert_or_assign(key, TypeRef{inst->instance});
  }

  const DocumentValue::Mapping* components = component_schemas_of(document);
  if (components == nullptr) return out;

  static const std::vector<std::string> kNoAnchors;
  for (const auto& [key_node, value] : *components) {
    const std::string* key = key_node.as_string();
    if (key == nullptr)
      return unexpected(CoreError::invalid_spec("#/components/schemas", "schema name must be a string"));
    const SettledComponent* entry = settled.find(*key);
    if (entry && std::holds_alternative<SettledComponent::Instantiated>(entry->v)) continue;
    const auto* envelope = entry ? std::get_if<SettledComponent::Envelope>(&entry->v) : nullptr;
    Schema schema =
        QM_TRY(lower_component(*key, value, envelope ? envelope->anchors : kNoAnchors, out.context));
    // Keys equal as text (one of them tagged) share their schema name: the
    // later replaces the earlier in its position.
    std::string id = schema.id;
    out.schemas.insert_or_assign(std::move(id), std::move(schema));
  }

  QM_TRY_VOID(reject_reference_cycles(out.schemas, out.context.component_names));
  QM_TRY_VOID(reject_transparent_cycles(out.schemas, out.context.component_names));

  // Lifting, breadth first.  The map itself is the queue: every schema is
  // processed in map order, and what it lifts is appended behind the rest,
  // which is the order a separate queue of copies would give.
  TakenNames taken;
  for (const auto& [id, schema] : out.schemas) taken.insert(id);
  std::vector<Schema> lifted;
  for (std::size_t i = 0; i < out.schemas.size(); ++i) {
    lifted.clear();
    lift_inline_objects(out.schemas.entry(i).second.kind, taken, lifted);
    for (Schema& s : lifted) {
      std::string id = s.id;
      out.schemas.insert_or_assign(std::move(id), std::move(s));
    }
  }

  QM_TRY_VOID(check_lifted_type_params(settled, out.schemas));
  QM_TRY_VOID(check_type_param_names(settled, out.schemas, out.context.component_names));
  return out;
}

namespace {

// Lifting walks without recursion: schemas nest as deep as the document.
// Each reference is handled before the references below it, and those in
// document order, each subtree completely before the next; the stack below
// keeps exactly that order, so the names handed out are those a recursive
// walk would give.
class LiftWalk {
 public:
  LiftWalk(TakenNames& taken, std::vector<Schema>& lifted) : taken_(taken), lifted_(lifted) {}

  void run_ref(TypeRef& ref) {
    stack_.push_back({&ref, nullptr});
    run();
  }
  void run_kind(TypeKind& kind) {
    stack_.push_back({nullptr, &kind});
    run();
  }

 private:
  struct Item {
    TypeRef* ref;
    TypeKind* kind;
  };

  void run() {
    while (!stack_.empty()) {
      Item item = stack_.back();
      stack_.pop_back();
      if (item.ref != nullptr) visit_ref(*item.ref);
      else visit_kind(*item.kind);
    }
  }

  void visit_ref(TypeRef& ref) {
    Schema* schema = inline_schema_of(ref);
    if (schema == nullptr) return;  // named and instance references stay as they are

    if (is_object_with_properties(schema->kind)) {
      // The inline schema itself is dropped; its kind is walked when the
      // lifted schema's turn comes.
      std::string name = lift_schema(schema->id, std::move(schema->kind), taken_, lifted_);
      ref = TypeRef::named(std::move(name));
      return;
    }
    if (auto* nullable = schema->kind.get_if<kind::Nullable>();
        nullable && is_object_with_properties(*nullable->inner)) {
      std::string name = lift_schema(schema->id, std::move(*nullable->inner), taken_, lifted_);
      kind::AnyOf any_of;
      any_of.variants.push_back(TypeRef::named(std::move(name)));
      any_of.variants.push_back(TypeRef::inline_schema(null_schema()));
      schema->kind = TypeKind{std::move(any_of)};
      return;
    }
    std::vector<TypeRef>* variants = nullptr;
    if (auto* one_of = schema->kind.get_if<kind::OneOf>()) variants = &one_of->variants;
    if (auto* any_of = schema->kind.get_if<kind::AnyOf>()) variants = &any_of->variants;
    if (variants != nullptr) {
      TypeRef* only = nullptr;
      std::size_t count = 0;
      for (TypeRef& variant : *variants) {
        Schema* inner = inline_schema_of(variant);
        if (inner && is_object_with_properties(inner->kind)) {
          ++count;
          only = &variant;
        }
      }
      if (count == 1) {
        // Lifted under the id of the schema that holds it, not its own.
        std::string name =
            lift_schema(schema->id, std::move(inline_schema_of(*only)->kind), taken_, lifted_);
        *only = TypeRef::named(std::move(name));
      }
    }
    visit_kind(schema->kind);
  }

  void visit_kind(TypeKind& kind_in) {
    TypeKind* kind = &kind_in;
    while (auto* nullable = kind->get_if<kind::Nullable>()) kind = nullable->inner.get();
    const std::size_t first = stack_.size();
    std::visit(Overloaded{
                   [&](kind::Array& a) { push(a.items); },
                   [&](kind::Object& o) {
                     for (auto& [name, property] : o.properties) push(property.schema);
                     if (auto* s = std::get_if<AdditionalProperties::Schema>(&o.additional.v))
                       push(s->schema);
                   },
                   [&](kind::OneOf& o) {
                     for (auto& v : o.variants) push(v);
                   },
                   [&](kind::AnyOf& o) {
                     for (auto& v : o.variants) push(v);
                   },
                   [&](kind::AllOf& o) {
                     // A part is never lifted itself; objects nested in it are.
                     for (auto& part : o.parts)
                       if (Schema* s = inline_schema_of(part)) stack_.push_back({nullptr, &s->kind});
                   },
                   [&](kind::Tuple& t) {
                     for (auto& item : t.items) push(item);
                   },
                   [](kind::Bool&) {}, [](kind::Integer&) {}, [](kind::Number&) {},
                   [](kind::String&) {}, [](kind::Enum&) {}, [](kind::Alias&) {},
                   [](kind::Nullable&) {}, [](kind::Any&) {}, [](kind::Never&) {},
                   [](kind::Null&) {}, [](kind::TypeParam&) {},
               },
               kind->v);
    // Pushed in document order; reversed so that they come off in it.
    std::reverse(stack_.begin() + static_cast<std::ptrdiff_t>(first), stack_.end());
  }

  void push(TypeRef& ref) { stack_.push_back({&ref, nullptr}); }

  TakenNames& taken_;
  std::vector<Schema>& lifted_;
  std::vector<Item> stack_;
};

}  // namespace

void lift_type_ref(TypeRef& ref, TakenNames& taken, std::vector<Schema>& lifted) {
  LiftWalk(taken, lifted).run_ref(ref);
}

void lift_inline_objects(TypeKind& kind, TakenNames& taken, std::vector<Schema>& lifted) {
  LiftWalk(taken, lifted).run_kind(kind);
}

std::string lift_schema(const std::string& base, TypeKind kind, TakenNames& taken,
                        std::vector<Schema>& lifted) {
  std::string name = taken.claim(base);
  Schema schema;
  schema.id = name;
  schema.kind = std::move(kind);
  lifted.push_back(std::move(schema));
  return name;
}

namespace {

// Walks kinds and references without recursion: schemas nest as deep as
// the document.
struct TypeParamCollector {
  std::set<std::string, std::less<>>& used;
  std::vector<const TypeKind*> kinds;

  void add(const TypeRef& ref) {
    std::visit(Overloaded{
                   [](const NamedRef&) {},
                   [&](const InlineRef& in) { kinds.push_back(&in.schema->kind); },
                   [&](const TypeInstance& inst) {
                     for (const auto& [name, arg] : inst.args) add_arg(arg);
                   },
               },
               ref.v);
  }
  // Instance arguments nest instances; those are walked with the same stack.
  void add_arg(const TypeRef& arg) { pending.push_back(&arg); }
  std::vector<const TypeRef*> pending;

  void run() {
    while (!kinds.empty() || !pending.empty()) {
      if (!pending.empty()) {
        const TypeRef* ref = pending.back();
        pending.pop_back();
        add(*ref);
        continue;
      }
      const TypeKind* kind = kinds.back();
      kinds.pop_back();
      while (const auto* nullable = kind->get_if<kind::Nullable>()) kind = nullable->inner.get();
      std::visit(Overloaded{
                     [&](const kind::TypeParam& p) { used.insert(p.name); },
                     [&](const kind::Array& a) { add(a.items); },
                     [&](const kind::Object& o) {
                       for (const auto& [name, property] : o.properties) add(property.schema);
                       if (const auto* s = std::get_if<AdditionalProperties::Schema>(&o.additional.v))
                         add(s->schema);
                     },
                     [&](const kind::Alias& a) { add(a.target); },
                     [&](const kind::OneOf& o) {
                       for (const auto& v : o.variants) add(v);
                     },
                     [&](const kind::AnyOf& o) {
                       for (const auto& v : o.variants) add(v);
                     },
                     [&](const kind::AllOf& o) {
                       for (const auto& v : o.parts) add(v);
                     },
                     [&](const kind::Tuple& t) {
                       for (const auto& v : t.items) add(v);
                     },
                     [](const kind::Bool&) {}, [](const kind::Integer&) {},
                     [](const kind::Number&) {}, [](const kind::String&) {},
                     [](const kind::Enum&) {}, [](const kind::Nullable&) {},
                     [](const kind::Any&) {}, [](const kind::Never&) {},
                     [](const kind::Null&) {},
                 },
                 kind->v);
    }
  }
};

}  // namespace

void collect_type_params(const TypeKind& kind, std::set<std::string, std::less<>>& used) {
  TypeParamCollector collector{used, {&kind}, {}};
  collector.run();
}

void collect_type_params(const TypeRef& ref, std::set<std::string, std::less<>>& used) {
  TypeParamCollector collector{used, {}, {}};
  collector.add(ref);
  collector.run();
}

}  // namespace quillmere
