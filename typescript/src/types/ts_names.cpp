#include "types/ts_names.h"

#include "quillmere/core/file_name.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>
#include <set>
#include <string>
#include <unordered_set>

#include "quillmere/core/case.h"
#include "quillmere/core/overloaded.h"
#include "quillmere/core/strong_components.h"
#include "quillmere/core/typescript_syntax.h"
#include "types/inferred_size.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {

// Type names that generated modules already use: the client class that API
// modules import, and the global types and functions the generated type
// texts and API methods name.
constexpr std::array<std::string_view, 5> kUsedTypeNames = {"Array", "Client", "Promise",
                                                            "Record", "String"};

// "index" is the models and schemas index module; the rest are device names
// that Windows refuses as file names whatever their extension.
bool reserved_stem(std::string_view stem) {
  static const std::set<std::string, std::less<>> reserved = {
      "index", "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6",
      "com7",  "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8",
      "lpt9"};
  return reserved.contains(stem);
}

std::string identifier_type_name(std::string_view name) {
  std::string type = to_upper_camel_case(name);
  if (type.empty()) return "Model";
  if (is_ts_identifier_name(type)) return type;
  if (is_ts_identifier_name("_" + type)) return "_" + type;
  return "Model";
}

std::string base_stem(std::string_view name) {
  std::string stem = to_kebab_case(name);
  return stem.empty() ? "model" : bounded_ts_file_stem(stem);
}

TsSchemaNames derived(std::string_view name) {
  TsSchemaNames n;
  n.type_name = identifier_type_name(name);
  n.file_stem = base_stem(name);
  n.schema_const = n.type_name + "Schema";
  return n;
}

// What the walk over one schema collects: the names it refers to, and
// whether it writes a zod default or an object that reads only the data's
// own keys, either of which makes the zod schema's input type differ from
// its output type.
struct Refs {
  const ApiModel& model;
  std::vector<std::string_view> names;  // every occurrence
  bool writes_default = false;
  bool reads_own_keys = false;
  // A rough measure of the schema's own part of its inferred type: its
  // nodes and property names.
  std::size_t own_size = 0;
};

void collect_kind_refs(const TypeKind& kind, Refs& out);

void collect_ref_names(const TypeRef& ref, Refs& out) {
  std::visit(Overloaded{
                 [&](const NamedRef& named) { out.names.push_back(named.name); },
                 [&](const InlineRef& inl) { collect_kind_refs(inl.schema->kind, out); },
                 [&](const TypeInstance& instance) {
                   out.names.push_back(instance.target);
                   for (const auto& [param, arg] : instance.args) collect_ref_names(arg, out);
                 },
             },
             ref.v);
}

void collect_kind_refs(const TypeKind& kind, Refs& out) {
  out.own_size += 8;
  auto all = [&](const std::vector<TypeRef>& refs) {
    for (const auto& r : refs) collect_ref_names(r, out);
  };
  std::visit(Overloaded{
                 [&](const kind::Array& k) { collect_ref_names(k.items, out); },
                 [&](const kind::Object& k) {
                   if (!out.reads_own_keys && zod_reads_own_keys(k)) out.reads_own_keys = true;
                   for (const auto& [name, property] : k.properties) {
                     out.own_size += name.size() + 4;
                     collect_ref_names(property.schema, out);
                     if (!out.writes_default && zod_writes_default(property, out.model))
                       out.writes_default = true;
                   }
                   if (const auto* s = std::get_if<AdditionalProperties::Schema>(&k.additional.v))
                     collect_ref_names(s->schema, out);
                 },
                 [&](const kind::OneOf& k) { all(k.variants); },
                 [&](const kind::AnyOf& k) { all(k.variants); },
                 [&](const kind::AllOf& k) { all(k.parts); },
                 [&](const kind::Alias& k) { collect_ref_names(k.target, out); },
                 [&](const kind::Nullable& k) { collect_kind_refs(*k.inner, out); },
                 [&](const kind::Tuple& k) { all(k.items); },
                 [&](const kind::Bool&) {},
                 [&](const kind::Integer&) {},
                 [&](const kind::Number&) {},
                 [&](const kind::String&) {},
                 [&](const kind::Enum&) {},
                 [&](const kind::Any&) {},
                 [&](const kind::Never&) {},
                 [&](const kind::Null&) {},
                 [&](const kind::TypeParam&) {},
             },
             kind.v);
}

struct GraphFacts {
  std::set<std::string> in_cycles;
  // Per schema in model order: the number of the cycle (strongly connected
  // component) it lies on, counted from 0, or kNoCycle.
  std::vector<std::size_t> cycles;
  std::set<std::string> reaches_default;
  // The schemas whose z.input type leaves out members their output type
  // holds by default, and is typed throughout (see TsNames).
  std::set<std::string> input_omits_defaults;
  std::set<std::string> oversized;
  // Per schema in model order: the length of its inferred zod type as the
  // declaration file writes it (0 for schemas on cycles).
  std::vector<std::uint64_t> inferred_lengths;
};

// TypeScript refuses to write a declaration for an inferred type longer than
// about a million characters (TS7056), and zod's inferred types repeat
// every referenced schema's type in full.  A schema is annotated with its
// declared type when either of two measures of its inferred type is too
// large, which also stops the growth for the schemas referring to it:
// - a count of its nodes and property names, each referenced schema's
//   counted again per use, which is large early for wide schemas;
// - the length of the type as the declaration file would write it
//   (InferredTypeSizes), which also sees what depth multiplies: output and
//   input types written beside the shape at every level, and objects with a
//   catchall, whose types hold their shape three times.  The bound leaves
//   half the compiler's limit as margin.
constexpr std::size_t kMaxInferredSize = 30000;
constexpr std::uint64_t kMaxInferredLength = 500000;
// What referring to an annotated schema adds to the count: its name.
constexpr std::size_t kNamedSize = 16;

// The strongly connected components of the reference graph, each closed
// after every component it reaches, so whether it reaches a written default
// (and the size of its inferred type) is known from its own schemas and its
// already closed successors.
GraphFacts graph_facts(const ApiModel& model) {
  const std::size_t n = model.schemas.size();
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<bool> self_edge(n, false);
  std::vector<bool> reaches(n, false);
  // What each schema's z.input type holds: a member its output type holds
  // by default (written in the schema or in an inferred one it nests), and
  // an `unknown` where an object reads only its own keys (z.preprocess) or
  // an annotated constant declares its input unknown.
  std::vector<bool> own_default(n, false), own_keys(n, false);
  std::vector<bool> input_default(n, false), input_unknown(n, false), annotated(n, false);
  std::vector<std::size_t> own_size(n, 0), sizes(n, 0);
  std::vector<std::vector<std::size_t>> uses(n);  // every occurrence, for the size
  for (std::size_t i = 0; i < n; ++i) {
    Refs referenced{model, {}, false, 0};
    collect_kind_refs(model.schemas.entry(i).second.kind, referenced);
    reaches[i] = referenced.writes_default || referenced.reads_own_keys;
    own_default[i] = referenced.writes_default;
    own_keys[i] = referenced.reads_own_keys;
    own_size[i] = referenced.own_size;
    auto& out = edges[i];
    for (std::string_view name : referenced.names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j == OrderedMap<Schema>::npos) continue;
      if (j == i) self_edge[i] = true;
      out.push_back(j);
      uses[i].push_back(j);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  GraphFacts result;
  result.inferred_lengths.assign(n, 0);
  result.cycles.assign(n, TsNames::kNoCycle);
  std::size_t cycle_count = 0;
  InferredTypeSizes lengths(model);
  for_each_strong_component(edges, [&](std::span<const std::size_t> component) {
    const std::size_t v = component.front();
    const bool cyclic = component.size() > 1 || self_edge[v];
    if (cyclic) {
      for (std::size_t m : component) {
        result.in_cycles.emplace(model.schemas.entry(m).first);
        result.cycles[m] = cycle_count;
      }
      ++cycle_count;
    }
    bool any = false;
    for (auto it = component.begin(); it != component.end() && !any; ++it) {
      any = reaches[*it];
      for (std::size_t w : edges[*it]) any = any || reaches[w];
    }
    if (any)
      for (std::size_t m : component) {
        reaches[m] = true;
        result.reaches_default.emplace(model.schemas.entry(m).first);
      }
    // Schemas on a cycle are annotated anyway; a schema alone adds the
    // sizes of what it refers to, each closed before it.
    if (cyclic) {
      for (std::size_t m : component) {
        sizes[m] = kNamedSize;
        lengths.record_annotated(m, any);
        annotated[m] = true;
      }
    } else {
      // An annotated constant's input type is its declared type, in which a
      // member with a default is optional already, or unknown.
      bool fills = own_default[v], unknown = own_keys[v];
      for (std::size_t w : edges[v]) {
        fills = fills || (!annotated[w] && input_default[w]);
        unknown = unknown || (annotated[w] ? reaches[w] : input_unknown[w]);
      }
      input_default[v] = fills;
      input_unknown[v] = unknown;
      std::size_t total = own_size[v];
      for (std::size_t w : uses[v]) total = std::min(total + sizes[w], kMaxInferredSize + 1);
      const ZodTypeSize length = lengths.measure(v);
      result.inferred_lengths[v] = length.schema;
      // A generic schema's constant is a factory, which is not annotated.
      const bool generic = !model.schemas.entry(v).second.type_params.empty();
      if (total > kMaxInferredSize || (length.schema > kMaxInferredLength && !generic)) {
        result.oversized.emplace(model.schemas.entry(v).first);
        total = kNamedSize;
        lengths.record_annotated(v, any);
        annotated[v] = true;
      } else {
        lengths.record(v, length);
        if (fills && !unknown && !generic) result.input_omits_defaults.emplace(model.schemas.entry(v).first);
      }
      sizes[v] = total;
    }
  });
  return result;
}

}  // namespace

std::string bounded_ts_file_stem(std::string_view stem) {
  return bounded_file_stem(stem, '-', kMaxTsFileStemBytes);
}

TsNames::TsNames(const ApiModel& model, bool emit_zod) : model_(&model), emit_zod_(emit_zod) {
  GraphFacts facts = graph_facts(model);
  recursive_ = std::move(facts.in_cycles);
  reaches_default_ = std::move(facts.reaches_default);
  annotated_ = recursive_;
  annotated_.insert(facts.oversized.begin(), facts.oversized.end());
  // Views of the names already given (and of the names generated modules
  // use): into entries_, whose room is reserved up front so that it never
  // moves while they are in use.
  using NameSet = std::unordered_set<std::string_view>;
  NameSet taken_names;
  NameSet taken_stems;
  taken_names.reserve(model.schemas.size() * 2 + kUsedTypeNames.size());
  for (std::string_view used : kUsedTypeNames) taken_names.insert(used);
  taken_stems.reserve(model.schemas.size());
  entries_.reserve(model.schemas.size());
  names_.reserve(model.schemas.size());
  for (const auto& [schema_name, schema] : model.schemas) {
    const std::string base = identifier_type_name(schema_name);
    // With zod on, both the type name and its constant name must be free.
    std::string type = base;
    std::string constant = type + "Schema";
    for (int suffix = 2;
         taken_names.contains(type) || (emit_zod && taken_names.contains(constant)); ++suffix) {
      type = base + std::to_string(suffix);
      constant = type + "Schema";
    }

    const std::string stem_base = base_stem(schema_name);
    std::string stem = stem_base;
    for (int suffix = 2; reserved_stem(stem) || taken_stems.contains(stem); ++suffix)
      stem = stem_base + std::to_string(suffix);

    names_.emplace(std::string_view(schema_name), entries_.size());
    const TsSchemaNames& given =
        entries_.emplace_back(Entry{TsSchemaNames{std::move(type), std::move(stem), std::move(constant)}})
            .names;
    taken_names.insert(given.type_name);
    if (emit_zod) taken_names.insert(given.schema_const);
    taken_stems.insert(given.file_stem);
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].inferred_length = facts.inferred_lengths[i];
    entries_[i].cycle = facts.cycles[i];
  }
  const auto flag = [&](const std::set<std::string>& set, bool Entry::*member) {
    for (const std::string& name : set)
      if (auto it = names_.find(name); it != names_.end()) entries_[it->second].*member = true;
  };
  flag(recursive_, &Entry::recursive);
  flag(annotated_, &Entry::annotated);
  flag(reaches_default_, &Entry::reaches_default);
  if (emit_zod) flag(facts.input_omits_defaults, &Entry::input_omits_defaults);
}

const TsNames::Entry& TsNames::flags(std::string_view schema_name) const {
  if (auto it = names_.find(schema_name); it != names_.end()) return entries_[it->second];
  std::string key(schema_name);
  if (auto it = unknown_.find(key); it != unknown_.end()) return it->second;
  return unknown_.emplace(std::move(key), Entry{derived(schema_name)}).first->second;
}

const TsSchemaNames& TsNames::of(std::string_view schema_name) const {
  return flags(schema_name).names;
}

std::vector<const TsSchemaNames*> ts_sorted_names(const ApiModel& model, const TsNames& names) {
  std::vector<const TsSchemaNames*> sorted;
  sorted.reserve(model.schemas.size());
  const bool own = &names.model() == &model;
  for (std::size_t i = 0; i < model.schemas.size(); ++i)
    sorted.push_back(own ? &names.at(i) : &names.of(model.schemas.entry(i).first));
  std::stable_sort(sorted.begin(), sorted.end(), [](const TsSchemaNames* a, const TsSchemaNames* b) {
    if (a->type_name != b->type_name) return a->type_name < b->type_name;
    return a->file_stem < b->file_stem;
  });
  return sorted;
}

bool is_ts_identifier_name(std::string_view name) {
  return typescript::is_ascii_identifier_name(name) || typescript::is_identifier_name(name);
}

std::string ts_type_param_name(std::string_view param) { return identifier_type_name(param); }

std::string zod_param_name(std::string_view param) {
  std::string name = to_lower_camel_case(param);
  // "z" would hide the zod namespace inside the factory.
  if (typescript::is_binding_identifier(name) && name != "z") return name;
  name = "_" + name;
  return typescript::is_binding_identifier(name) ? name : "_param";
}

}  // namespace quillmere::ts
