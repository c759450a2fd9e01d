// The bundled example with zod schemas against a server on 127.0.0.1: a pet
// comes back as the variant its species names, whole, and a species that
// names no variant, or none at all, is refused.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Pet } from "../src/index.ts";

let server: Server;
let baseUrl = "";
let answer: unknown = {};

before(async () => {
  server = await listen((req, res) => {
    req.resume();
    req.on("end", () => res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(answer)));
  });
  baseUrl = `${origin(server)}/v1`;
});

after(() => stop(server));

const id = "3fa85f64-5717-4562-b3fc-2c963f66afa6";

async function getPet(pet: unknown): Promise<Pet> {
  answer = pet;
  return new Client({ baseUrl, timeoutMs: 5000 }).pets.getPet(id);
}

test("each species comes back as its own variant, whole", { timeout: 20000 }, async () => {
  const cases: unknown[] = [
    { id, name: "Tom", species: "cat", livesLeft: 3 },
    { id, name: "Polly", species: "bird", wingspan: 0.4, tags: ["green"] },
    { id, name: "Rex", species: "dog", goodBoy: false },
  ];
  for (const pet of cases) assert.deepEqual(await getPet(pet), pet);
  // A default is the chosen variant's own: only a dog gets goodBoy.
  assert.deepEqual(await getPet({ id, name: "Rex", species: "dog" }), { id, name: "Rex", species: "dog", goodBoy: true });
  assert.deepEqual(await getPet({ id, name: "Tom", species: "cat" }), { id, name: "Tom", species: "cat" });
});

test("the variant the species names validates the pet", { timeout: 20000 }, async () => {
  // Lives a dog would ignore, and a wingspan a cat would: each fails its own
  // variant's bounds.
  await assert.rejects(getPet({ id, name: "Tom", species: "cat", livesLeft: 10 }), ApiResponseValidationError);
  await assert.rejects(getPet({ id, name: "Polly", species: "bird", wingspan: 0 }), ApiResponseValidationError);
});

test("a species no variant has, or none, is refused at the species", { timeout: 20000 }, async () => {
  for (const pet of [
    { id, name: "Pip", species: "carrier_pigeon" },
    { id, name: "Pip" },
    { id, name: "Pip", species: null },
    { id, name: "Pip", species: "Cat" },
  ]) {
    const error = await getPet(pet).then(
      () => assert.fail(`accepted ${JSON.stringify(pet)}`),
      (e: unknown) => e,
    );
    assert.ok(error instanceof ApiResponseValidationError, JSON.stringify(pet));
    const issues = (error.cause as { issues: { path: unknown[]; code: string }[] }).issues;
    assert.deepEqual(issues.map((issue) => [issue.code, issue.path]), [["invalid_union_discriminator", ["species"]]]);
  }
});
