#pragma once
// How long the type TypeScript infers for a zod schema constant grows.
// A declaration file writes that type out in full, and TypeScript refuses
// (TS7056) to write one longer than about a million characters.  Zod's
// types repeat a lot: a z.object's type holds its shape and then its output
// and input types, each referenced schema's type is written again wherever
// it is used, and an object with a catchall writes its shape's zod types
// into its output and input types too, so that nesting such objects
// triples the length per level.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quillmere/core/model.h"

namespace quillmere::ts {

// Lengths in characters of the three types a zod schema carries, as a
// declaration file writes them without indentation: the schema's own type
// (z.ZodObject<...>), its output type and its input type.  Lengths saturate
// at kSaturated, far past any limit.
struct ZodTypeSize {
  std::uint64_t schema = 0;
  std::uint64_t output = 0;
  std::uint64_t input = 0;
  // Whether the output or input type is `unknown`, which an optional
  // property writes without "| undefined".
  bool output_unknown = false;
  bool input_unknown = false;
};

inline constexpr std::uint64_t kSaturatedSize = std::uint64_t{1} << 50;

// The sizes of the model's schemas, measured one at a time in an order
// where every schema a measured one refers to is measured (or annotated)
// before it: the order of the strongly connected components of the
// reference graph.  Each schema's tree is walked once.
class InferredTypeSizes {
 public:
  explicit InferredTypeSizes(const ApiModel& model);

  // The size of the schema at `index` (model order), from its kind and the
  // recorded sizes of the schemas it refers to.
  ZodTypeSize measure(std::size_t index) const;
  // What references to the schema at `index` cost from now on: `size` as
  // measured, or (annotated) the length of z.ZodType<Name, ...> and of the
  // declared type's name, with `unknown` as the input type when
  // `input_unknown`.
  void record(std::size_t index, ZodTypeSize size);
  void record_annotated(std::size_t index, bool input_unknown);

 private:
  const ApiModel& model_;
  std::vector<ZodTypeSize> sizes_;
  // Whether each schema's constant is annotated (which decides whether a
  // union of it is written z.discriminatedUnion).
  std::vector<bool> annotated_;
};

}  // namespace quillmere::ts
