// Discriminated unions of every shape validate by their tag: the tag
// selects the variant (through the mapping, a variant's name, or the
// literal tags its variants declare), only that variant parses the data,
// and its result is returned.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Expr, Log, Pet, Shape } from "../src/index.ts";
import { EventSchema } from "../src/schemas/event.ts";
import { ExprSchema } from "../src/schemas/expr.ts";
import { LogSchema } from "../src/schemas/log.ts";
import { PetSchema } from "../src/schemas/pet.ts";
import { ShapeSchema } from "../src/schemas/shape.ts";

function answering(body: unknown): Client {
  return new Client({ fetch: async () => new Response(JSON.stringify(body), { status: 200 }) });
}

test("variants without the tag property: the mapping selects, several tags for one variant", async () => {
  const cases: [unknown, Pet][] = [
    // A dog would parse first (nothing required) and invent bark: true.
    [{ petType: "cat", name: "Tom", lives: 9 }, { name: "Tom", lives: 9 }],
    [{ petType: "kitten", name: "Kit" }, { name: "Kit" }],
    [{ petType: "dog", name: "Rex" }, { name: "Rex", bark: true }],
  ];
  for (const [data, expected] of cases) {
    assert.deepEqual(await answering(data).unions.getPet(1), expected, JSON.stringify(data));
  }
  for (const data of [{ petType: "Cat", name: "Tom" }, { name: "Tom" }, { petType: 1 }, [], "cat"]) {
    await assert.rejects(answering(data).unions.getPet(1), ApiResponseValidationError, JSON.stringify(data));
  }
});

test("allOf over a shared base: the mapping, then the unmapped variant under its name", async () => {
  assert.deepEqual(await answering({ id: 1, kind: "circle", radius: 2 }).unions.getShape(1), {
    id: 1,
    kind: "circle",
    radius: 2,
  });
  const square: Shape = await answering({ id: 2, kind: "Square" }).unions.getShape(2);
  assert.deepEqual(square, { id: 2, kind: "Square", side: 1 });
  for (const data of [{ id: 3, kind: "square", side: 2 }, { id: 3, kind: "Circle" }, { id: 3 }]) {
    const result = ShapeSchema.safeParse(data);
    assert.equal(result.success, false, JSON.stringify(data));
    assert.deepEqual(result.error?.issues[0].path, ["kind"]);
  }
  // The selected variant's own issues are the union's.
  const wrong = ShapeSchema.safeParse({ id: "x", kind: "circle" });
  assert.deepEqual(wrong.error?.issues.map((issue) => issue.path), [["id"]]);
});

test("variants written inline: their literal tags select, at the top and inside an object", async () => {
  assert.deepEqual(EventSchema.parse({ type: "key", key: "a", x: 1 }), { type: "key", key: "a" });
  assert.deepEqual(EventSchema.parse({ type: "click", x: 1 }), { type: "click", x: 1 });
  assert.equal(EventSchema.safeParse({ type: "scroll" }).success, false);
  const log: Log = await answering({ entry: { type: "key", key: "k" } }).unions.getLog(1);
  assert.deepEqual(log, { entry: { type: "key", key: "k" } });
  assert.deepEqual(LogSchema.parse({ entry: { type: "click", x: 2, key: "k" } }), { entry: { type: "click", x: 2 } });
  for (const entry of [{ type: "scroll" }, {}, { type: "key", key: 1 }]) {
    assert.equal(LogSchema.safeParse({ entry }).success, false, JSON.stringify(entry));
  }
});

test("a union on a cycle validates nested members by their tags", () => {
  const expr: Expr = ExprSchema.parse({ op: "sum", terms: [{ op: "num", value: 1 }, { op: "sum", terms: [] }] });
  assert.deepEqual(expr, { op: "sum", terms: [{ op: "num", value: 1 }, { op: "sum", terms: [] }] });
  const nested = ExprSchema.safeParse({ op: "sum", terms: [{ op: "num", value: 1 }, { op: "mul", terms: [] }] });
  assert.equal(nested.success, false);
  assert.deepEqual(nested.error?.issues[0].path, ["terms", 1, "op"]);
  // A sum without terms is not a number because it has a value.
  assert.equal(ExprSchema.safeParse({ op: "sum", value: 1 }).success, false);
  assert.deepEqual(ExprSchema.parse({ op: "num", value: 2, terms: [] }), { op: "num", value: 2 });
});
