#pragma once
// The packaging files at the root of a generated TypeScript package.
#include <string>

#include "quillmere/config/options.h"
#include "quillmere/core/model.h"

namespace quillmere::ts {

// package.json: the package name and the spec's version ("0.0.0" when
// empty) as JSON strings, the zod peer dependency when zod is on, the Node
// types when self-tests are on.
std::string render_package_json(const ApiModel& model, const TypeScriptOptions& options);

// tsconfig.json; it depends on emit_self_tests alone.
std::string render_tsconfig_json(const TypeScriptOptions& options);

}  // namespace quillmere::ts
