import { test } from "node:test";
import assert from "node:assert/strict";
import { NoGroupSchema, NamedGroupSchema } from "../src/schemas/index.ts";
import { NullItemsSchema, NullUnionsSchema } from "../src/schemas/index.ts";
import type { NullItems, NullUnions } from "../src/models/index.ts";
import { AnimalSchema, LinesSchema, ByAllOfSchema, DeepUnionSchema, DeepUnion2Schema, MappedSchema, TreeSchema, NodeSchema, FreeSchema } from "../src/schemas/index.ts";

test("discriminated and plain unions parse both variants", () => {
  assert.equal(AnimalSchema.parse({ id: 1, petType: "cat" }).petType, "cat");
  assert.equal(AnimalSchema.parse({ petType: "dog", bark: true }).petType, "dog");
  assert.equal(MappedSchema.parse({ kind: "a", a: "x" }).kind, "a");
  assert.equal(MappedSchema.parse({ kind: "b", b: 2 }).kind, "b");
});

test("recursive schemas parse nested data", () => {
  assert.deepEqual(TreeSchema.parse({ a: { b: {} } }), { a: { b: {} } });
  const node = NodeSchema.parse({ value: "x", children: [{ value: "y" }], next: { value: "z" } });
  assert.equal(node.weight, 1);
});

test("a free-form object keeps its keys", () => {
  assert.deepEqual(FreeSchema.parse({ a: 1, b: [2] }), { a: 1, b: [2] });
});


test("a schema that refers to itself through an envelope argument parses", () => {
  const node = NodeSchema.parse({ page: { items: [{ value: "a", page: { items: [] } }] } });
  assert.equal(node.page?.items?.[0]?.value, "a");
});

test("a one_of over allOf variants selects its variant by the tag", () => {
  // Composed declares no tag, so the tags are the variants' names; the
  // variant's result is returned, without the tag it does not declare.
  assert.deepEqual(ByAllOfSchema.parse({ petType: "Composed", id: "x", t: "c" }), { id: "x", t: "c" });
  // Dog's own "dog" is no tag of this union, and Dog refuses "Dog".
  for (const data of [{ id: "x", t: "c" }, { petType: "dog" }, { petType: "Dog" }]) {
    assert.equal(ByAllOfSchema.safeParse(data).success, false, JSON.stringify(data));
  }
});

test("schemas annotated for their size parse like inferred ones", () => {
  const parsed = DeepUnionSchema.parse({ kind: "d7", a: { kind: "d6" } });
  assert.deepEqual(parsed, { kind: "d7", a: { kind: "d6" } });
  assert.equal(DeepUnion2Schema.parse({ kind: "d4" }).kind, "d4");
});

test("a pattern with line terminators is checked as written", () => {
  assert.equal(LinesSchema.safeParse("a\u2028b\r").success, true);
  assert.equal(LinesSchema.safeParse("ab").success, false);
});

test("a pattern TypeScript's checker refuses is left out; one it accepts is checked", () => {
  assert.equal(NoGroupSchema.safeParse("anything").success, true);
  assert.equal(NamedGroupSchema.safeParse("xx").success, true);
  assert.equal(NamedGroupSchema.safeParse("xy").success, false);
});

test("unions whose members are all null-only decode null, required or optional", () => {
  const required: NullUnions = { required_union: null, required_twice: null };
  const full: NullUnions = { ...required, any_of: null, one_of: null, twice: null, two_names: null, items: [null] };
  assert.deepEqual(NullUnionsSchema.parse(full), full);
  assert.deepEqual(NullUnionsSchema.parse(required), required);
  const items: NullItems = NullItemsSchema.parse([null, null]);
  assert.deepEqual(items, [null, null]);
  for (const data of [{}, { ...required, any_of: 1 }, { ...required, items: ["x"] }]) {
    assert.equal(NullUnionsSchema.safeParse(data).success, false, JSON.stringify(data));
  }
  assert.equal(NullItemsSchema.safeParse([0]).success, false);
});
