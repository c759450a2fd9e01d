/*
 * Builds the generated models package from the API model's named schemas. py_recursive_schemas
 * turns each schema's references into a graph and marks every schema on a cycle.
 * emit_py_models_package computes that set once and passes it to render_py_model_module for each
 * schema. render_py_model_module uses the set to decide which imports go at the top of a module
 * and which go at the bottom. Finally it writes models/__init__.py: bases of recursive classes are
 * imported first, then the remaining classes, then each recursive class is rebuilt, then `__all__`
 * is written.
 */
#include "models/package.h"

#include <algorithm>
#include <unordered_map>

#include "quillmere/core/references.h"
#include "quillmere/core/strong_components.h"

namespace quillmere::python {


// Node i has an edge to every schema its definition names; names with no schema are dropped. A
// cycle of two or more schemas (A names B, B names A) gives one component {A, B}. A schema that
// names itself is a component of one, which only the self_loop flag marks as recursive.
std::set<std::string, std::less<>> py_recursive_schemas(const ApiModel& model) {
  const std::size_t n = model.schemas.size();
  std::vector<std::vector<std::size_t>> edges(n);
  std::vector<bool> self_loop(n, false);
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < n; ++i) {
    // collect_references appends to `names`, so it is cleared for each schema.
    names.clear();
    collect_references(model.schemas.entry(i).second.kind, {.additional_properties = true}, names);
    for (auto name : names) {
      const std::size_t j = model.schemas.index_of(name);
      if (j == OrderedMap<Schema>::npos) continue;
      if (j == i) self_loop[i] = true;
      edges[i].push_back(j);
    }
  }
  std::set<std::string, std::less<>> out;
  for_each_strong_component(edges, [&](std::span<const std::size_t> component) {
    if (component.size() > 1 || self_loop[component.front()])
      for (std::size_t m : component) out.insert(model.schemas.entry(m).first);
  });
  return out;
}

GeneratedFile render_py_model_module(const PyModelContext& cx, const PyModelNames::Entry& names,
                                     const Schema& schema, const std::set<std::string, std::less<>>& recursive,
                                     std::string_view key) {
  const std::string& name = names.class_name;
  const bool is_recursive = recursive.contains(key);
  PyModel m = render_py_model(cx, schema, name, is_recursive);
  std::vector<const std::string*> top, bottom;
  for (const auto& other : m.imports.model_names) {
    // A schema that names itself needs no import of its own class.
    if (other == name) continue;
    // A recursive schema keeps at the top only what must exist while its class is created. The
    // rest moves below the definition, so an import cycle meets a module whose class already
    // exists.
    const bool now = !is_recursive || m.eager.contains(other);
    (now ? top : bottom).push_back(&other);
  }
  std::string out;
  out.reserve(m.text.size() + 64 * (m.imports.modules.size() + top.size() + bottom.size()) + 64);
  out += "from __future__ import annotations";
  append_py_import_lines(out, m.imports);
  for (const std::string* other : top) {
    out += "\nfrom .";
    out += cx.names.module_of_class(*other);
    out += " import ";
    out += *other;
  }
  out += "\n\n";
  out += m.text;
  out += '\n';
  if (!bottom.empty()) {
    out += '\n';
    for (const std::string* other : bottom) {
      out += "from .";
      out += cx.names.module_of_class(*other);
      out += " import ";
      out += *other;
      out += "  # noqa: E402\n";
    }
    // Only a class is rebuilt here, and a failed resolution is tolerated. __init__ rebuilds every
    // recursive class again, without raise_errors=False, once all modules are loaded.
    if (m.is_class) {
      out += '\n';
      out += name;
      out += ".model_rebuild(raise_errors=False)\n";
    }
  }
  return GeneratedFile{"models/" + names.module_name + ".py", std::move(out)};
}

std::vector<GeneratedFile> emit_py_models_package(const ApiModel& model) {
  return emit_py_models_package(model, PyModelNames(model));
}

std::vector<GeneratedFile> emit_py_models_package(const ApiModel& model, const PyModelNames& names) {
  const PyModelContext cx{model, names};
  const auto recursive = py_recursive_schemas(model);
  std::vector<GeneratedFile> files;
  files.reserve(model.schemas.size() + 1);
  for (std::size_t i = 0; i < model.schemas.size(); ++i)
    files.push_back(render_py_model_module(cx, names.entry_at(i), model.schemas.entry(i).second, recursive,
                                           model.schemas.entry(i).first));

  struct Entry {
    std::string class_name;
    std::string module;
    std::string_view key;
  };
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> by_class;
  entries.reserve(model.schemas.size());
  for (std::size_t i = 0; i < model.schemas.size(); ++i)
    entries.push_back({names.entry_at(i).class_name, names.entry_at(i).module_name, model.schemas.entry(i).first});
  // Sorting by class name, then module, fixes both the import order and the `__all__` order
  // regardless of schema order.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.class_name != b.class_name ? a.class_name < b.class_name : a.module < b.module;
  });
  // For a repeated class name, emplace keeps the first index, the one with the smallest module
  // name.
  for (std::size_t i = 0; i < entries.size(); ++i) by_class.emplace(entries[i].class_name, i);

  // A recursive class imports its bases at its top and they import it at
  // their bottom: the package must enter such a cycle through the bases, so
  // they are imported first (their own bases before them).  An alias that is
  // a recursive class under another name imports that class the same way.
  std::vector<bool> placed(entries.size(), false);
  std::vector<std::size_t> order;
  std::vector<std::string> rebuild;
  std::vector<std::size_t> prelude;
  for (const auto& key : recursive) {
    const Schema* schema = model.schemas.find(key);
    if (!schema) continue;
    const auto* all = py_class_all_of(schema->kind);
    // A class with no allOf has no bases to place first. An alias that does not resolve to a class
    // adds nothing.
    if (py_renders_as_class(cx, *schema, false)) {
      rebuild.push_back(names.class_name(key));
      if (!all) continue;
    } else if (!py_class_alias_target(cx, *schema)) {
      continue;
    }
    // Depth-first, bases before what derives from them.
    std::vector<std::pair<std::string_view, bool>> work{{key, false}};
    std::unordered_map<std::string_view, bool> visiting;
    while (!work.empty()) {
      // Each name is visited twice: once to push its bases (in reverse, so the first part is
      // handled first), then again as `expanded` to place it after all its bases. Example: K with
      // allOf [A, B] places A, then B. K itself keeps its sorted position.
      auto [k, expanded] = work.back();
      work.pop_back();
      const auto it = by_class.find(names.class_name(k));
      if (it == by_class.end() || placed[it->second]) continue;
      if (expanded) {
        if (k != key) {
          placed[it->second] = true;
          prelude.push_back(it->second);
        }
        continue;
      }
      // `visiting` stops a cycle of bases from being expanded forever.
      if (visiting[k]) continue;
      visiting[k] = true;
      work.push_back({k, true});
      const Schema* s = model.schemas.find(k);
      if (const auto* a = s ? py_class_all_of(s->kind) : nullptr)
        for (auto part = a->parts.rbegin(); part != a->parts.rend(); ++part)
          if (const auto* named = std::get_if<NamedRef>(&part->v)) work.push_back({named->name, false});
      if (const std::string* target = s && recursive.contains(k) ? py_class_alias_target(cx, *s) : nullptr)
        work.push_back({*target, false});
    }
  }
  // The prelude goes first, then every other entry in sorted order.
  for (std::size_t i : prelude) order.push_back(i);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!placed[i]) order.push_back(i);
  std::sort(rebuild.begin(), rebuild.end());

  std::string init;
  for (std::size_t i : order) init += "from ." + entries[i].module + " import " + entries[i].class_name + "\n";
  if (!rebuild.empty()) {
    init += "\n";
    // The rebuild calls come after every import, so each name a recursive class refers to is
    // already bound.
    for (const auto& r : rebuild) init += r + ".model_rebuild()\n";
  }
  init += "\n__all__ = [\n";
  for (const auto& e : entries) init += "    \"" + e.class_name + "\",\n";
  init += "]\n";
  files.push_back({"models/__init__.py", std::move(init)});
  return files;
}

}  // namespace quillmere::python
