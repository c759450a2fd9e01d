#pragma once
// One TypeScript module per named schema, exporting the schema's type: the
// type inferred from its zod schema, or a declaration written from its kind.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/core/generated_file.h"
#include "quillmere/core/model.h"
#include "types/ts_names.h"
#include "types/ts_type.h"

namespace quillmere::ts {

// "models/{stem}.ts" (relative to src/).  The inferred form (z.infer of the
// schema constant) is written when zod is on and the schema is neither in
// `recursive` nor generic; otherwise the type is declared from its kind.
GeneratedFile render_ts_model_module(std::string_view name, const Schema& schema, bool emit_zod,
                                     const std::set<std::string>& recursive, const TsNames& names);
// The same for the model's schema at `index`, `recursive` being
// names.annotated() (zod_recursion_set).
GeneratedFile render_ts_model_module(std::size_t index, bool emit_zod, const TsNames& names);

// The declaration of a one_of / any_of (separator " | ") or all_of (" & ")
// schema: every member written, "never" without members.  `alias_cycle`
// is the schema's cycle when it is recursive (render_ts_type_ref).
TsType render_ts_union_alias(std::string_view type_name, const std::vector<std::string>& type_params,
                             const std::vector<TypeRef>& members, std::string_view separator,
                             const TsNames& names, std::size_t alias_cycle = TsNames::kNoCycle);

// "models/index.ts": one type re-export per schema, sorted by type name.
std::string render_models_index(const ApiModel& model, const TsNames& names);

}  // namespace quillmere::ts
