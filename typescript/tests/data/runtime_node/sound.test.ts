// What a client generated from sound_spec.yaml puts on the wire and accepts
// back: query values in the default style of query parameters, date-times
// with offsets, objects with properties named like inherited members.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ApiResponseValidationError, ApiKeyAuth, Client } from "../src/index.ts";
import type { Filter } from "../src/index.ts";
import { EventSchema } from "../src/schemas/event.ts";
import { InheritedSchema } from "../src/schemas/inherited.ts";
import { TaggedSchema } from "../src/schemas/tagged.ts";
import { NodeSchema } from "../src/schemas/node.ts";
import { CountersSchema } from "../src/schemas/counters.ts";

interface Seen {
  url: string;
  headers: Record<string, string>;
}

function recording(answer: unknown = {}, auth?: ApiKeyAuth): { client: Client; seen: Seen[] } {
  const seen: Seen[] = [];
  const client = new Client({
    auth,
    fetch: async (input, init) => {
      seen.push({ url: String(input), headers: { ...(init?.headers as Record<string, string>) } });
      return new Response(JSON.stringify(answer), { status: 200 });
    },
  });
  return { client, seen };
}

// The part after "?", or null when the URL has none.
function queryOf(url: string): string | null {
  const at = url.indexOf("?");
  return at < 0 ? null : url.slice(at + 1);
}

test("query values go in the default style of query parameters, as the Python client sends them", async () => {
  const rows: [Parameters<Client["search"]["search"]>[0], string | null][] = [
    [{ q: "a b&c" }, "q=a+b%26c"],
    [{ n: 3, x: 1.5 }, "n=3&x=1.5"],
    [{ flag: true }, "flag=true"],
    [{ flag: false }, "flag=false"],
    [{ tags: ["a", "b"] }, "tags=a&tags=b"],
    [{ tags: [] }, null],
    [{ filter: { a: 1, b: "z" } }, "a=1&b=z"],
    [{ filter: { a: 1, inner: { x: true } } }, "a=1&inner=%7B%22x%22%3Atrue%7D"],
    [{ filter: { ids: [1, 2] } }, "ids=%5B1%2C2%5D"],
    [{ filter: { a: 1, b: null } as unknown as Filter }, "a=1"],
    [{ q: "\u00e9" }, "q=%C3%A9"],
  ];
  for (const [params, expected] of rows) {
    const { client, seen } = recording();
    await client.search.search(params);
    assert.equal(queryOf(seen[0].url), expected, JSON.stringify(params));
    if (expected === null) {
      assert.equal(seen[0].url, "https://api.test/search");
    }
  }
});

test("parameters keep their declared order; undefined and null are left out everywhere", async () => {
  const { client, seen } = recording();
  await client.search.search({
    filter: { b: "f" },
    tags: ["t", null as unknown as string, "u"],
    q: undefined,
    flag: null as unknown as boolean,
    n: 0,
  });
  assert.equal(queryOf(seen[0].url), "n=0&tags=t&tags=u&b=f");
});

test("a list or object inside a list goes as JSON text; a Date as ISO 8601", async () => {
  const { client, seen } = recording();
  await client._request("GET", "/raw", {
    query: {
      nested: [[1, 2], { k: "v" }, "s"],
      at: new Date(Date.UTC(2026, 0, 2, 3, 4, 5)),
      obj: { when: new Date(Date.UTC(2026, 0, 2)), list: ["x"], big: 10n },
    },
  });
  assert.equal(
    new URL(seen[0].url).search,
    "?nested=%5B1%2C2%5D&nested=%7B%22k%22%3A%22v%22%7D&nested=s&at=2026-01-02T03%3A04%3A05.000Z" +
      "&when=2026-01-02T00%3A00%3A00.000Z&list=%5B%22x%22%5D&big=10",
  );
});

test("header lists stay comma-joined", async () => {
  const { client, seen } = recording();
  await client.search.search({ "X-Ids": [1, 2, 3] });
  assert.equal(seen[0].headers["X-Ids"], "1,2,3");
});

test("an API key in the query replaces a parameter of its name and keeps the rest", async () => {
  const { client, seen } = recording({}, new ApiKeyAuth("k", "tags", "query"));
  await client.search.search({ q: "a", tags: ["x", "y"] });
  assert.equal(queryOf(seen[0].url), "q=a&tags=k");
  const other = recording({}, new ApiKeyAuth("k", "key", "query"));
  await other.client.search.search({ tags: ["x", "y"] });
  assert.equal(queryOf(other.seen[0].url), "tags=x&tags=y&key=k");
});

test("date-times with offsets and fractional seconds are valid; other texts are not", async () => {
  for (const at of ["2026-01-02T03:04:05Z", "2026-01-02T03:04:05+02:00", "2026-01-02T03:04:05.123456-07:30"]) {
    const { client } = recording({ at });
    assert.deepEqual(await client.events.getEvent("e1"), { at });
  }
  for (const at of ["2026-01-02", "2026-01-02T03:04:05", "02/01/2026 03:04"]) {
    const { client } = recording({ at });
    await assert.rejects(client.events.getEvent("e1"), ApiResponseValidationError, at);
  }
});

test("a nullable enum admits null and its values only", () => {
  assert.ok(EventSchema.safeParse({ at: "2026-01-02T03:04:05Z", level: null }).success);
  assert.ok(EventSchema.safeParse({ at: "2026-01-02T03:04:05Z", level: "high" }).success);
  assert.ok(!EventSchema.safeParse({ at: "2026-01-02T03:04:05Z", level: "mid" }).success);
  // String enum values holding NUL, a tab and a quote keep their text.
  assert.ok(EventSchema.safeParse({ at: "2026-01-02T03:04:05Z", label: "a\u0000b" }).success);
  assert.ok(EventSchema.safeParse({ at: "2026-01-02T03:04:05Z", label: 'tab\tquote"' }).success);
});

test("properties named like inherited members count only when the object has them", async () => {
  const { client } = recording({ valueOf: 1, name: "n" });
  assert.deepEqual(await client.objects.getInherited(), { valueOf: 1, name: "n" });
  const cases: [string, boolean][] = [
    ['{"valueOf": null}', true],
    ["{}", true],
    ['{"constructor": "c", "toString": "t", "hasOwnProperty": true, "isPrototypeOf": 2}', true],
    ['{"__proto__": "p", "__defineGetter__": "g", "toLocaleString": "l"}', true],
    ['{"constructor": 1}', false],
    ['{"toString": false}', false],
    ['{"hasOwnProperty": "yes"}', false],
    ['{"isPrototypeOf": 1.5}', false],
    ['{"__proto__": 1}', false],
    ["[]", false],
    ["null", false],
  ];
  for (const [text, valid] of cases) {
    assert.equal(InheritedSchema.safeParse(JSON.parse(text)).success, valid, text);
  }
  const parsed = InheritedSchema.parse(JSON.parse('{"constructor": "c", "name": "n"}'));
  assert.equal(Object.getPrototypeOf(parsed), Object.prototype);
  assert.equal(parsed.constructor, "c");
});

test("such objects in a tagged union and in a recursive schema", () => {
  assert.deepEqual(TaggedSchema.parse({ kind: "proto" }), { kind: "proto" });
  assert.deepEqual(TaggedSchema.parse({ kind: "other" }), { kind: "other" });
  assert.ok(!TaggedSchema.safeParse({ kind: "proto", constructor: 3 }).success);
  assert.deepEqual(NodeSchema.parse({ children: [{}, { children: [] }] }), { children: [{}, { children: [] }] });
  assert.ok(!NodeSchema.safeParse({ children: [{ toString: 1 }] }).success);
});

test("integers beyond 2^63 keep their value; an infinite bound is no bound", async () => {
  const { client } = recording(JSON.parse('{"top": 18446744073709551615, "limit": 18446744073709551615}'));
  const counters = await client.objects.getCounters();
  assert.equal(counters.top, 18446744073709551615);
  assert.equal(counters.limit, 2 ** 64);
  assert.equal(counters.start, 18446744073709551615);
  const cases: [string, boolean][] = [
    ['{"signed": -9223372036854775808}', true],
    ['{"signed": 9223372036854775807}', false],
    ['{"level": 9223372036854775808}', true],
    ['{"limit": -1}', false],
    ['{"top": 1}', false],
    ['{"huge": 1e308}', true],
    ['{"huge": -1e308}', true],
  ];
  for (const [text, valid] of cases) {
    assert.equal(CountersSchema.safeParse(JSON.parse(text)).success, valid, text);
  }
});
