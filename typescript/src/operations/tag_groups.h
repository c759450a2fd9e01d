#pragma once
// Tag groups: the operations of one API class, with the names the group
// gives the generated code (its module file, its class and the client's
// member that holds it).  The API modules, client.ts and the self-tests all
// take the names from here, so they agree.
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/model.h"
#include "types/ts_names.h"

namespace quillmere::ts {

struct TsTagGroup {
  // The first tag of the group's first operation, or "default" for an
  // operation without tags.
  std::string name;
  // "api/{file}.ts": kebab-case of the name ("tag" when that is empty).
  // Tags with the same file name share one group.
  std::string file;
  // UpperCamelCase of the name + "Api"; made an identifier and unique among
  // the groups and the model types the module imports.
  std::string class_name;
  // lowerCamelCase of the name, the Client's member; made an identifier and
  // unique among the groups and the Client's own members.
  std::string field;
  // In model order.
  std::vector<const Operation*> operations;
};

// The operations grouped by their first tag ("default" without one), groups
// in first-seen order, names fixed (the class name avoids the model type
// names of `names` that its module imports).
std::vector<TsTagGroup> group_operations_by_tag(const std::vector<Operation>& operations,
                                                const TsNames& names);

// The group names alone, in first-seen order.
std::vector<std::string> collect_tags(const std::vector<Operation>& operations);

// The module file of a tag: kebab-case, "tag" when that is empty, bounded
// in length as schema file stems are.
std::string ts_tag_file(std::string_view tag);

// An identifier made from `candidate` (a case-converted name): characters
// that cannot continue an identifier dropped, `prefix` put in front when the
// first one cannot start it, `fallback` when nothing is left.
std::string ts_identifier_from(std::string_view candidate, std::string_view prefix,
                               std::string_view fallback);

}  // namespace quillmere::ts
