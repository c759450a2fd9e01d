#pragma once
// API modules: one class per tag group, one asynchronous method per
// operation, each performing its request through the client's _request and,
// with zod schemas on, validating a named response with parseResponse.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "operations/tag_groups.h"
#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"
#include "types/ts_names.h"
#include "types/ts_type.h"

namespace quillmere::ts {

// The method name of an operation in its API class: `operation_name` for
// TypeScript, made usable where it stands.  A name that is not an
// identifier gets a leading "_" ("2faVerify" gives _2faVerify; nothing left
// gives "operation"), and the class's own members, client and constructor,
// get "_" appended.  Every other name is kept as it is.
[[nodiscard]] Result<std::string> ts_method_name(const Operation& op,
                                                 const TypeScriptOptions& options);

// The method names of a model's operations, each worked out on first use and
// kept: the API modules and the signature checks both ask for every one.
class TsMethodNames {
 public:
  TsMethodNames(const std::vector<Operation>& operations, const TypeScriptOptions& options)
      : operations_(&operations), options_(&options), names_(operations.size()) {}

  // ts_method_name of `op`; an operation outside the vector is named afresh.
  [[nodiscard]] Result<std::string> of(const Operation& op) const;

 private:
  const std::vector<Operation>* operations_;
  const TypeScriptOptions* options_;
  mutable std::vector<std::optional<std::string>> names_;
};

// The types of one operation's signature, each with its imports.
struct TsOperationTypes {
  std::vector<TsType> path;    // one per path parameter, in order
  std::optional<TsType> body;  // present with a request body
  std::vector<TsType> query;   // one per query parameter, in order
  std::vector<TsType> header;  // one per header parameter, in order
  TsType result;               // the success schema's type, or "void"
};
TsOperationTypes render_operation_types(const Operation& op, const TsNames& names);

// The model type names a module of these operations imports.
std::set<std::string, std::less<>> module_type_names(const std::vector<const Operation*>& operations,
                                                     const TsNames& names);
// The same as views of the names `names` holds (valid while it lives).
std::unordered_set<std::string_view> module_type_name_views(
    const std::vector<const Operation*>& operations, const TsNames& names);

// The names one method gives what it receives.  A path parameter is the
// lowerCamelCase of its wire name when that can name a parameter there;
// otherwise it is made one (a reserved word gets "_" appended) and made
// distinct from the method's other parameters and from the names its body
// uses (body, params, and data and parseResponse when it validates).  The
// members of the params object are the wire names, a repeated one (a query
// and a header parameter of one name) getting the suffix 2, 3, ...; an
// optional one named like a member of TypeScript's `Object` type
// (constructor, toString, ...) gets "_" appended, since every object has
// that member and a type declaring it otherwise would refuse every object
// that leaves it out.
struct TsOperationArgs {
  std::vector<std::string> path;
  std::vector<std::string> query;
  std::vector<std::string> header;
};
TsOperationArgs ts_operation_args(const Operation& op, bool validated);

// The path argument of _request: a string literal without path parameters,
// else a template literal with each "{wire name}" replaced by the encoded
// argument.  The path's own text is sent as split_path_template makes it,
// escaped for the literal it stands in.  A value that may be a list or an
// object goes in simple style (pathValue); any other is encodeURIComponent
// of its text; a value in the query the template writes goes through
// queryValue.  A segment that holds a value goes whole through
// pathSegment, which refuses it, naming the segment's first parameter,
// when it is empty or a server may read it as "." or "..".  `imports`
// learns which helpers the path calls.
std::string render_path_template(const Operation& op, const std::vector<std::string>& path_args,
                                 const ApiModel& model, TsImports& imports);

// Whether a value of the type may be a list or an object (or is of a type
// unknown here): such path values need simple style.
bool may_be_structured(const TypeRef& type, const ApiModel& model);

// The entries of _request's options: query, headers and body, when present.
std::vector<std::string> render_request_objects(const Operation& op, const TsOperationArgs& args);

// One entry of a query or headers object: the wire name as key, the params
// member as value ("limit: params.limit", "\"X-Trace\": params[\"X-Trace\"]").
// The key "__proto__" is computed (["__proto__"]), as a plain one would set
// the object's prototype.  A member named like an inherited member of every
// object (__proto__, and the optional ones of the other names) is read only
// as the params object's own property, never the inherited one.
std::string render_param_access(std::string_view name);
std::string render_param_access(std::string_view name, std::string_view member,
                                bool required = true);

// "api/{file}.ts" (relative to src/), or the first error: a failing
// operation-name rule, or two operations of the group with one method name.
// `methods`, when given, names the operations (made for the same options).
[[nodiscard]] Result<GeneratedFile> render_ts_api_module(const TsTagGroup& group,
                                                         std::string_view banner,
                                                         const TypeScriptOptions& options,
                                                         const TsNames& names,
                                                         const TsMethodNames* methods = nullptr);

// The modules of all groups in order, stopping at the first error.
[[nodiscard]] Result<std::vector<GeneratedFile>> render_ts_api_modules(
    const std::vector<TsTagGroup>& groups, std::string_view banner,
    const TypeScriptOptions& options, const TsNames& names,
    const TsMethodNames* methods = nullptr);

}  // namespace quillmere::ts
