import { test } from "node:test";
import assert from "node:assert/strict";
import type { Pet } from "../src/models/pet.ts";
import type { Race } from "../src/models/race.ts";
import type { Stats } from "../src/models/stats.ts";
import type { Feed } from "../src/models/feed.ts";
import type { PetPage } from "../src/models/pet-page.ts";
import type { FeedKind } from "../src/models/feed-kind.ts";
import type { Page } from "../src/models/page.ts";

test("Pet round-trips", () => {
  const example = {"id":0,"name":"string","weight":2.5} as Pet;
  const roundTripped = JSON.parse(JSON.stringify(example)) as Pet;
  assert.deepEqual(roundTripped, example);
});

test("Broken round-trips", { skip: "the example built from the spec does not fit the type (a default or example of another type)" }, () => {});

test("Race round-trips", () => {
  const example = {"id":"string","stats":{},"tags":[]} as Race;
  const roundTripped = JSON.parse(JSON.stringify(example)) as Race;
  assert.deepEqual(roundTripped, example);
});

test("Stats round-trips", () => {
  const example = {"runs":""} as Stats;
  const roundTripped = JSON.parse(JSON.stringify(example)) as Stats;
  assert.deepEqual(roundTripped, example);
});

test("Feed round-trips", () => {
  const example = {"kind":{"id":1,"value":"primary"}} as Feed;
  const roundTripped = JSON.parse(JSON.stringify(example)) as Feed;
  assert.deepEqual(roundTripped, example);
});

test("FeedPage round-trips", { skip: "the example built from the spec does not fit the type (a default or example of another type)" }, () => {});
// Nothing: example is null; round-trip test skipped.

test("PetPage round-trips", () => {
  const example = "string" as PetPage;
  const roundTripped = JSON.parse(JSON.stringify(example)) as PetPage;
  assert.deepEqual(roundTripped, example);
});
// Page: generic envelope; round-trip test skipped.

test("FeedKind round-trips", () => {
  const example = {} as FeedKind;
  const roundTripped = JSON.parse(JSON.stringify(example)) as FeedKind;
  assert.deepEqual(roundTripped, example);
});

test("PetPage2 round-trips", () => {
  const example = {} as Page<Pet>;
  const roundTripped = JSON.parse(JSON.stringify(example)) as Page<Pet>;
  assert.deepEqual(roundTripped, example);
});
