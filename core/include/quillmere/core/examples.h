#pragma once
// Example values of the model's types, for the generated round-trip tests.
#include <cstddef>
#include <memory>
#include <string_view>

#include "quillmere/core/model.h"

namespace quillmere {

// The example value of a type: built only from the type's own structure,
// constraints, formats, enum values and defaults.  Named references and
// instance targets resolve against `model.schemas`; a name that resolves to
// nothing, a reference back to a schema whose example is being built, and a
// reference nested more than a thousand references deep (only a long chain
// of named schemas gets there) give null.  Every value made is charged to a
// budget per example; what remains to be built once it is spent is null.
// Never fails.
JsonValue example_for(const TypeRef& ref, const ApiModel& model);

// The examples of one document, for callers that ask for many of them (one
// per schema): each value equals example_for(ref, model) while the
// document's total budget lasts, a few times the budget of one example, so
// a document of schemas that each use the next one twice costs a bounded
// time in all; past the total, examples are null.  Work that cannot change
// a value is shared between the examples (the examples of named schemas
// that lie on no cycle of references).  The model must outlive the builder.
class ExampleBuilder {
 public:
  explicit ExampleBuilder(const ApiModel& model);
  ~ExampleBuilder();
  ExampleBuilder(const ExampleBuilder&) = delete;
  ExampleBuilder& operator=(const ExampleBuilder&) = delete;

  // The value stays valid until the next call or the builder's end.
  const JsonValue& example_for(const TypeRef& ref);

  // Budget units charged so far by all examples together.
  std::size_t spent() const;

  struct State;  // the walk's state, private to the implementation

 private:
  std::unique_ptr<State> state_;
};

// Whether null is a valid value of the type in a narrow sense: unknown names,
// nullable, any and null kinds, and one_of / any_of with such a variant.
// A schema met again through its own variants does not accept null on that
// path, so self-referencing unions terminate; nor does a reference more than
// a thousand references deep, so long chains cannot exhaust the stack.
bool accepts_null(const TypeRef& ref, const ApiModel& model);

// Whether a value of the kind has the property among its own: a property
// of an object, or of an object that an allOf part is, through named
// schemas, aliases and nullable.  (A discriminated union's variant that
// does not declare its tag property carries the tag in its example all the
// same; the emitters' models may drop it.)
bool declares_property(const TypeKind& kind, std::string_view property, const ApiModel& model);

}  // namespace quillmere
