#pragma once
// The packaging files at the root of a generated TypeScript package, and
// the package-name check that runs before anything is emitted.
#include <string>
#include <string_view>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"

namespace quillmere::ts {

// Whether npm takes `name` as the name of a package it installs, packs and
// publishes: 1 to 214 characters, lower case, URL-safe ("a-z", "0-9", "-",
// ".", "_", and in a scope also "!~*'()"), not starting with ".", "_" or
// "-", optionally scoped ("@scope/name"), and not "node_modules" or
// "favicon.ico".  (Names of Node's core modules are taken: only the public
// registry keeps them for itself.)
bool is_npm_package_name(std::string_view name);

// Whether npm reads `version` as a version: a semantic version in npm's
// lenient reading ("1.2.3", "v1.2.3", "1.2.3-beta.1+build", "1.2.3beta",
// surrounding blanks), each of major, minor and patch at most 2^53 - 1.
bool is_npm_version(std::string_view version);

// With package.json on, the package name must be one npm takes:
// InvalidConfig otherwise.
[[nodiscard]] Status check_ts_package_name(const TypeScriptOptions& options);

// package.json: the package name and the spec's version ("0.0.0" when
// empty) as JSON strings, the zod peer dependency when zod is on, the Node
// types when self-tests are on.  A version npm cannot read becomes "0.0.0",
// and the API's own version text is kept in a description.
std::string render_package_json(const ApiModel& model, const TypeScriptOptions& options);

// tsconfig.json; it depends on emit_self_tests alone.
std::string render_tsconfig_json(const TypeScriptOptions& options);

}  // namespace quillmere::ts
