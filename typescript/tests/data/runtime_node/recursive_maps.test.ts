// Maps whose values lead back to their own type alias: the declared types
// compile and keep their shape, and values decode through the zod schemas
// and through the client.
import { test } from "node:test";
import assert from "node:assert/strict";
import type { ZodTypeAny } from "zod";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Box, Bundle, Catalog, JsonLike, Merged, Nested, Paged, Tree } from "../src/index.ts";
import {
  BoxSchema,
  CatalogSchema,
  JsonLikeSchema,
  MergedSchema,
  NestedSchema,
  PagedSchema,
  TreeSchema,
} from "../src/schemas/index.ts";

function answering(body: unknown): Client {
  return new Client({ fetch: async () => new Response(JSON.stringify(body), { status: 200 }) });
}

const bundle: Bundle = {
  jsonLike: { a: { b: "x" }, c: "y" },
  tree: { a: { b: null, c: {} } },
  merged: { a: { b: {} } },
  catalog: { a: 1, b: { c: 2 }, d: true },
  nested: [{ a: 1, b: [{ c: 2 }], d: { e: { f: 3 } }, g: [{}] }],
  box: { items: { a: { items: {} }, b: null } },
  paged: { a: ["x", { b: null }], c: null },
};

// The declared types refuse what the schemas refuse.
// @ts-expect-error a number is no JsonLike
const notJsonLike: JsonLike = { a: 1 };
// @ts-expect-error a string is no Tree
const notTree: Tree = { a: "x" };
// @ts-expect-error a number is no Merged
const notMerged: Merged = { a: 1 };
// @ts-expect-error a string is no Entry
const notCatalog: Catalog = { a: "x" };
// @ts-expect-error a map of strings is no Nested
const notNested: Nested = [{ a: { b: "x" } }];
// @ts-expect-error a number is no Box
const notBox: Box = { items: { a: 1 } };
// @ts-expect-error a number is no Paged
const notPaged: Paged = { a: [1] };

test("each schema parses nested values and refuses a wrong leaf", () => {
  const cases: [string, ZodTypeAny, unknown[], unknown][] = [
    ["JsonLike", JsonLikeSchema, [bundle.jsonLike, "text", {}], notJsonLike],
    ["Tree", TreeSchema, [bundle.tree, null], notTree],
    ["Merged", MergedSchema, [bundle.merged, {}], notMerged],
    ["Catalog", CatalogSchema, [bundle.catalog, false], notCatalog],
    ["Nested", NestedSchema, [bundle.nested, { a: { b: 1 } }, [{ a: 2 }], 4], notNested],
    ["Box", BoxSchema, [bundle.box, null], notBox],
    ["Paged", PagedSchema, [bundle.paged, "x"], notPaged],
  ];
  for (const [name, schema, good, bad] of cases) {
    for (const value of good) assert.deepEqual(schema.parse(value), value, `${name} ${JSON.stringify(value)}`);
    assert.equal(schema.safeParse(bad).success, false, `${name} ${JSON.stringify(bad)}`);
  }
});

test("the client decodes a response holding each of them", async () => {
  assert.deepEqual(await answering(bundle).maps.getBundle(), bundle);
  await assert.rejects(answering({ tree: notTree }).maps.getBundle(), ApiResponseValidationError);
});
