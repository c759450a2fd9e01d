#pragma once
// The models package: one module per named schema and models/__init__.py.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "models/model.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"

namespace quillmere::python {

// The schemas whose definitions lead back to themselves through the models
// they name, additional-properties schemas included (a dict of itself is as
// recursive as a list of itself).  Byte order.
std::set<std::string, std::less<>> py_recursive_schemas(const ApiModel& model);

// "models/{module}.py" per schema in model order, then "models/__init__.py";
// paths relative to the package directory.
std::vector<GeneratedFile> emit_py_models_package(const ApiModel& model);
std::vector<GeneratedFile> emit_py_models_package(const ApiModel& model, const PyModelNames& names);

// One model module.  A schema that is not recursive imports the models it
// names at the top.  A recursive class imports at the top only what it needs
// while its class is created (bases, enums named by defaults) and the rest at
// the bottom, then rebuilds; a recursive alias is a TypeAliasType read on
// first use, with every model it names imported at the bottom.
// `names` is the schema's entry of cx.names, `key` its name.
GeneratedFile render_py_model_module(const PyModelContext& cx, const PyModelNames::Entry& names,
                                     const Schema& schema, const std::set<std::string, std::less<>>& recursive,
                                     std::string_view key);

}  // namespace quillmere::python
