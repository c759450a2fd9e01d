#pragma once
// The zod forms of a oneOf with a discriminator.  z.discriminatedUnion
// serves where every variant is a zod object whose tag property is a literal;
// otherwise the data's tag selects the variant through core's tag table
// (discriminator_tags), and only that variant parses the data.  A plain
// z.union would return whichever variant parses first, a cat as a dog.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quillmere/core/model.h"
#include "types/ts_names.h"

namespace quillmere::ts {

struct ZodExpr;

// Whether the oneOf is written z.discriminatedUnion: it has a discriminator
// and variants, every variant is a zod object (a plain named schema whose
// constant is not annotated, as `annotated` answers for a schema name, or
// an inline object) whose tag property is a required literal (an inline
// enum of strings, or of one scalar), and no tag value repeats.  zod reads
// each option's shape when it builds the union, so options are bare
// constants of schemas off every cycle.
bool zod_discriminated_form_applies(const kind::OneOf& one_of, const ApiModel& model,
                                    const std::function<bool(std::string_view)>& annotated);

// Whether the oneOf is validated by its tag (where z.discriminatedUnion does
// not serve): it has a discriminator and variants, and every variant is a
// plain named schema, each with its place in the tag table.  Inline variants
// and instances have none; such a union stays a z.union.
bool zod_tagged_form_applies(const kind::OneOf& one_of, const ApiModel& model);

// The tags of a union in the tagged form, each as a JavaScript literal with
// the schema name of the variant it selects.  When every variant declares
// its tag property as a required literal (an inline enum, in the object or
// in a part of its allOf) and no value repeats, those values: the document
// writes them beside the schemas, as z.discriminatedUnion reads them.
// Otherwise core's tag table (mapping entries, then the other variants
// under their names).  Requires zod_tagged_form_applies.
std::vector<std::pair<std::string, std::string_view>> zod_tag_table(const kind::OneOf& one_of,
                                                                    const ApiModel& model);

// z.discriminatedUnion(...) when zod_discriminated_form_applies (with the
// names' annotations), else nothing.
std::optional<ZodExpr> render_zod_discriminated_union(const kind::OneOf& one_of, const TsNames& names);

// The tagged form, appended: a schema whose input type is the union of the
// variants' input types and whose output is the output of the variant the
// tag selects.  The tag is the data's own property; a missing tag, or one
// the table does not hold, is an issue at the tag property, as zod's
// discriminated union reports it; the selected variant's issues are the
// union's.  Variants are read when data is parsed, never when the module
// loads.  Requires zod_tagged_form_applies.
void append_zod_tagged_union(std::string& out, std::map<std::string, std::string>& imports,
                             const kind::OneOf& one_of, const TsNames& names);

}  // namespace quillmere::ts
