// Nullable maps of an OpenAPI 3.0 document that lead back to their own type
// alias: values decode through the zod schemas and through the client.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Setting, Tree } from "../src/index.ts";
import { SettingSchema, TreeSchema } from "../src/schemas/index.ts";

function answering(body: unknown): Client {
  return new Client({ fetch: async () => new Response(JSON.stringify(body), { status: 200 }) });
}

const tree: Tree = { a: { b: null, c: {} } };
const setting: Setting = { a: 1, b: { c: null, d: 2 } };
// @ts-expect-error a string is no Tree
const notTree: Tree = { a: "x" };
// @ts-expect-error a string is no Setting
const notSetting: Setting = { a: "x" };

test("the schemas parse nested and null values and refuse a wrong leaf", () => {
  for (const value of [tree, null, {}]) assert.deepEqual(TreeSchema.parse(value), value);
  for (const value of [setting, null, 3]) assert.deepEqual(SettingSchema.parse(value), value);
  assert.equal(TreeSchema.safeParse(notTree).success, false);
  assert.equal(SettingSchema.safeParse(notSetting).success, false);
});

test("the client decodes them", async () => {
  assert.deepEqual(await answering(tree).maps.getTree(), tree);
  assert.deepEqual(await answering(setting).maps.getSettings(), setting);
  await assert.rejects(answering(notSetting).maps.getSettings(), ApiResponseValidationError);
});
