#pragma once
// Example values of the model's types, for the generated round-trip tests.
#include "quillmere/core/model.h"

namespace quillmere {

// The example value of a type: built only from the type's own structure,
// constraints, formats, enum values and defaults.  Named references and
// instance targets resolve against `model.schemas`; a name that resolves to
// nothing, a reference back to a schema whose example is being built, and a
// reference nested more than a thousand references deep (only a long chain
// of named schemas gets there) give null.  Never fails.
JsonValue example_for(const TypeRef& ref, const ApiModel& model);

// Whether null is a valid value of the type in a narrow sense: unknown names,
// nullable, any and null kinds, and one_of / any_of with such a variant.
// A schema met again through its own variants does not accept null on that
// path, so self-referencing unions terminate; nor does a reference more than
// a thousand references deep, so long chains cannot exhaust the stack.
bool accepts_null(const TypeRef& ref, const ApiModel& model);

}  // namespace quillmere
