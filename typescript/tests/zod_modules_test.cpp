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
  // A plain string tag, an optional tag, a repeated tag value, a variant that
  // is no object: zod's discriminated union would refuse them, so the tag
  // selects the variant through the tag table (here each variant's name).
  const std::string by_tag =
      "export const USchema = z.custom<z.input<typeof CatSchema> | z.input<typeof DogSchema>>()"
      ".transform((data, ctx) => { const tag = typeof data === \"object\" && data !== null && "
      "Object.hasOwn(data, \"kind\") ? (data as Record<string, unknown>)[\"kind\"] : undefined; "
      "const result = tag === \"cat\" ? CatSchema.safeParse(data) : tag === \"dog\" ? "
      "DogSchema.safeParse(data) : undefined; if (result === undefined) { ctx.addIssue({ code: "
      "z.ZodIssueCode.invalid_union_discriminator, options: [\"cat\", \"dog\"], path: [\"kind\"] }); "
      "return z.NEVER; } if (!result.success) { for (const issue of result.error.issues) "
      "ctx.addIssue(issue); return z.NEVER; } return result.data; });\n";
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(str()))), dog}), by_tag);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(tag({"cat"}), false))), dog}),
            by_tag);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}), {schema("cat", K(tagged(tag({"dog"})))), dog}),
            by_tag);
  EXPECT_EQ(declaration(one_of({named("cat"), named("dog")}),
                        {schema("cat", K(kind::AllOf{{named("dog")}})), dog}),
            by_tag);
  // Mapped tags first, in mapping order, several tags of one variant in one
  // test; an unmapped variant under its name.
  kind::OneOf mapped = one_of({named("cat"), named("dog")});
  mapped.discriminator->mapping.insert_or_assign("puppy", "dog");
  mapped.discriminator->mapping.insert_or_assign("hound", "dog");
  const std::string mapped_text = declaration(mapped, {schema("cat", K(tagged(str()))), dog});
  EXPECT_NE(mapped_text.find("const result = tag === \"puppy\" || tag === \"hound\" ? DogSchema.safeParse(data) "
                             ": tag === \"cat\" ? CatSchema.safeParse(data) : undefined;"),
            std::string::npos)
      << mapped_text;
  EXPECT_NE(mapped_text.find("options: [\"puppy\", \"hound\", \"cat\"], path: [\"kind\"]"), std::string::npos)
      << mapped_text;
  // An instance or an inline variant has no tag in the table: a plain union.
  EXPECT_EQ(declaration(one_of({named("cat"), instance("dog", {})}), {cat, dog}),
            "export const USchema = z.union([z.lazy(() => CatSchema), z.lazy(() => DogSchema)]);\n");
  EXPECT_EQ(declaration(one_of({named("cat"), str()}), {schema("cat", K(tagged(str())))}),
            "export const USchema = z.union([z.lazy(() => CatSchema), z.string()]);\n");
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
