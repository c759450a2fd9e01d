#pragma once
// API modules: one module and one class per tag group, one asynchronous
// method per operation, each sending its request through the client.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"
#include "types/py_type.h"

namespace quillmere::python {

// The Python names of an operation's parameters (see py_param_names).
struct PyParamNames {
  std::vector<std::string> path, query, header;
};

// How each path value becomes text (str(), the runtime's wire_text, or its
// path_text for a value that may be a list or an object), and which path
// segments hold a value: checked_path refuses those that are empty or that
// a server may read as "." or "..", whatever the values' types, as the
// request would go to another endpoint.
enum class PyPathEncoding { Str, WireText, PathText };
struct PyPathPlan {
  std::vector<PyPathEncoding> encodings;  // per path parameter
  // The index of each such segment in path.split("/"), and the wire name of
  // the first parameter in it (a view into the operation).
  std::vector<std::pair<std::size_t, const std::string*>> checked;
  bool uses(PyPathEncoding e) const;
};

// An operation's method name (or the error of operation_name), parameter
// names and path plan: the API module and the signature test both need them.
struct PyOperationNames {
  Result<std::string> method;
  PyParamNames params;
  PyPathPlan path;
};

// The operations that share one API module.  Tags whose module names are
// equal ("Pets", "pets") form one group, named after the first of them.
struct PyTagGroup {
  std::string name;        // the first tag seen, or "default"
  std::string module;      // py_api_module_name(name): file api/{module}.py, client property
  std::string class_name;  // the API class, unique among the groups and the model classes
  std::vector<const Operation*> operations;  // in model order
  // The names of each operation, beside `operations`, once
  // name_py_operations has worked them out (else each user does).
  std::vector<PyOperationNames> names;
};

// Groups in order of first appearance; an operation belongs to the group of
// its first tag, or to "default".
std::vector<PyTagGroup> group_operations_by_tag(const ApiModel& model, const PyModelNames& names);

// Works out the names of every grouped operation once.
void name_py_operations(std::vector<PyTagGroup>& groups, const PythonOptions& options,
                        const PyModelNames& names);

// The snake_case of a group name, made a valid, non-keyword identifier.
std::string py_api_module_name(std::string_view group);
// The UpperCamelCase of a group name and "Api", a valid identifier.
std::string py_api_class_name(std::string_view group);

// The method name of an operation: operation_name for Python, made a valid,
// non-keyword identifier when the casing left it otherwise (an id starting
// with a digit gets "op_" in front, a keyword "_" appended).
[[nodiscard]] Result<std::string> py_method_name(const Operation& op, const PythonOptions& options);

// The Python names of an operation's parameters, each list in declaration
// order: the snake_case of the wire name, made a valid identifier, unique in
// the method and never shadowing a name the method's own code uses.
PyParamNames py_param_names(const Operation& op, const PyModelNames& names);

// The method's parameter names in signature order, without "*": self, the
// path parameters, body when there is one, then the query and header
// parameters with the required ones first.
std::vector<std::string> py_signature_names(const Operation& op, const PyModelNames& names);
// The same for names worked out already, as views into `names` (and literals).
std::vector<std::string_view> py_signature_name_views(const Operation& op, const PyParamNames& names);

// The names of operation `i` of the group: worked out already, or now into
// `scratch`.
const PyOperationNames& py_operation_names_at(const PyTagGroup& group, std::size_t i,
                                              const PythonOptions& options,
                                              const PyModelNames& names,
                                              PyOperationNames& scratch);

// The entries of a params= or headers= dictionary: "wire": name, ...;
// nothing for no parameters.
std::optional<std::string> render_py_param_dict(const std::vector<Parameter>& params,
                                                const std::vector<std::string>& names);

[[nodiscard]] Result<GeneratedFile> render_py_api_module(const PyTagGroup& group,
                                                         std::string_view banner,
                                                         const PythonOptions& options,
                                                         const PyModelNames& names);

}  // namespace quillmere::python
