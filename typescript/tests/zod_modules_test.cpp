#include <gtest/gtest.h>

#include <string>

#include "types/ts_names.h"
#include "types_support.h"
#include "zod/zod_expr.h"

namespace quillmere::ts {
namespace {

using namespace testing;

TypeRef tag(std::vector<JsonValue> values) { return inl(K(enumeration(std::move(values), K(kind::String{})))); }

kind::Object tagged(TypeRef tag_schema, bool required = true) {
  return object({{"kind", prop(std::move(tag_schema), required)}, {"x", prop(integer(), false)}});
}

kind::OneOf one_of(std::vector<TypeRef> variants) {
  return kind::OneOf{std::move(variants), Discriminator{"kind", {}}};
}

// The declaration line of the module for a one_of schema "u" in a model
// holding the given variant schemas.
std::string declaration(const kind::OneOf& u, std::vector<Schema> variants) {
  ApiModel model;
  for (auto& s : variants) {
    std::string id = s.id;
    model.schemas.insert_or_assign(std::move(id), std::move(s));
  }
  model.schemas.insert_or_assign("u", schema("u", K(u)));
  const TsNames names(model, true);
  const std::string text =
      render_zod_schema_module("u", *model.schemas.find("u"), zod_recursion_set(names), names).contents;
  return text.substr(text.find("export const"));
}

TEST(ZodModules, DiscriminatedOnlyOverObjectsWithDistinctLiteralTags) {
  const Schema cat = schema("cat", K(tagged(tag({"cat"}))));
  const Schema dog = schema("dog", K(tagged(tag({"dog", "puppy"}))));
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {cat, dog}),
            "export const USchema = z.discriminatedUnion(\"kind\", [CatSchema, DogSchema]);\n");
  EXPECT_EQ(declaration(one_of({named("cat"), inl(K(tagged(tag({"fish"}))))}), {cat}),
            "export const USchema = z.discriminatedUnion(\"kind\", [CatSchema, z.object({ kind: "
            "z.enum([\"fish\"]), x: z.number().int().optional() })]);\n");
  const std::string lazy_union =
      "export const USchema = z.union([z.lazy(() => CatSchema), z.lazy(() => DogSchema)]);\n";
  // A plain string tag, an optional tag, a repeated tag value, a variant that
  // is no object: zod's discriminated union would refuse them.
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(str()))), dog}), lazy_union);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(tag({"cat"}), false))), dog}),
            lazy_union);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(tag({"dog"})))), dog}),
            lazy_union);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}),
                        {schema("cat", K(kind::AllOf{{named("dog")}})), dog}),
            lazy_union);
  EXPECT_EQ(declaration(one_of({named("cat"), instance("dog", {})}), {cat, dog}),
            "export const USchema = z.union([z.lazy(() => CatSchema), z.lazy(() => DogSchema)]);\n");
  // No variants: neither union may be empty.
  EXPECT_EQ(declaration(one_of({}), {}), "export const USchema = z.never();\n");
}

TEST(ZodModules, RecursiveSchemasAreAnnotated) {
  ApiModel model;
  model.schemas.insert_or_assign("tree", schema("tree", K(object({}, additional_schema(named("tree"))))));
  model.schemas.insert_or_assign(
      "node", schema("node", K(object({{"next", prop(named("node"), false)}, {"n", prop(integer(), false, 1)}}))));
  const TsNames names(model, true);
  EXPECT_EQ(render_zod_schema_module("tree", *model.schemas.find("tree"), zod_recursion_set(names), names).contents,
            "import { z } from \"zod\";\n\nimport type { Tree } from \"../models/tree.ts\";\n"
            "export const TreeSchema: z.ZodType<Tree> = z.record(z.string(), z.lazy(() => TreeSchema));\n");
  // A default makes the input type differ from the declared type.
  EXPECT_EQ(render_zod_schema_module("node", *model.schemas.find("node"), zod_recursion_set(names), names).contents,
            "import { z } from \"zod\";\n\nimport type { Node } from \"../models/node.ts\";\n"
            "export const NodeSchema: z.ZodType<Node, z.ZodTypeDef, unknown> = z.object({ next: "
            "z.lazy(() => NodeSchema).optional(), n: z.number().int().default(1) });\n");
}

}  // namespace
}  // namespace quillmere::ts
