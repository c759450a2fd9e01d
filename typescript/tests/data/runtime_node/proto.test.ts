// Parameters and members named like what every object inherits
// (__proto__, constructor, toString, ...), against a server on 127.0.0.1:
// sent when given, never the inherited value when not, and a response
// member named __proto__ kept as the result's own.  The same test runs in a
// package with zod schemas and in one without.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { Client } from "../src/index.ts";

const withZod = existsSync(new URL("../src/schemas/index.js", import.meta.url));

interface Received {
  target: string;
  headers: [string, string][];
}

let server: Server;
let baseUrl = "";
let answer = "{}";
const received: Received[] = [];

before(async () => {
  server = await listen((req, res) => {
    req.resume();
    req.on("end", () => {
      const headers: [string, string][] = [];
      for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i].toLowerCase(), req.rawHeaders[i + 1]]);
      received.push({ target: req.url ?? "", headers });
      res.writeHead(200, { "content-type": "application/json" }).end(answer);
    });
  });
  baseUrl = `${origin(server)}`;
});

after(() => stop(server));

function client(): Client {
  return new Client({ baseUrl, timeoutMs: 5000 });
}

// The headers the call sent beyond what fetch itself adds.
function ownHeaders(r: Received): [string, string][] {
  const added = new Set(["host", "connection", "accept", "accept-language", "sec-fetch-mode", "user-agent", "accept-encoding"]);
  return r.headers.filter(([name]) => !added.has(name));
}

test("query parameters named like inherited members: sent when given, nothing otherwise", { timeout: 20000 }, async () => {
  received.length = 0;
  await client().proto.byQuery();
  await client().proto.byQuery({ limit: 1 });
  await client().proto.byQuery({
    ["__proto__"]: "p",
    constructor_: "c",
    toString_: "t",
    valueOf_: 2,
    hasOwnProperty_: true,
    __defineGetter__: "g",
    limit: 3,
  });
  assert.deepEqual(
    received.map((r) => r.target),
    [
      "/query",
      "/query?limit=1",
      "/query?__proto__=p&constructor=c&toString=t&valueOf=2&hasOwnProperty=true&__defineGetter__=g&limit=3",
    ],
  );
});

test("header parameters named like inherited members: sent when given, nothing otherwise", { timeout: 20000 }, async () => {
  const all = {
    ["__proto__"]: "p",
    constructor_: "c",
    toString_: "t",
    valueOf_: "v",
    hasOwnProperty_: "h",
    "X-Other": "o",
  };
  // The request the client hands to fetch carries every one.
  const requests: Request[] = [];
  const recording = new Client({
    baseUrl,
    fetch: async (input, init) => {
      requests.push(new Request(input, init));
      return new Response(null, { status: 204 });
    },
  });
  await recording.proto.byHeaders({ "X-Other": "o" });
  await recording.proto.byHeaders(all);
  assert.deepEqual([...requests[0].headers], [["x-other", "o"]]);
  assert.deepEqual(
    [...requests[1].headers].sort(),
    [
      ["__proto__", "p"],
      ["constructor", "c"],
      ["hasownproperty", "h"],
      ["tostring", "t"],
      ["valueof", "v"],
      ["x-other", "o"],
    ],
  );
  // On the wire through Node's fetch, which itself drops a header named
  // "__proto__" (given as a record, as pairs or as Headers alike).
  received.length = 0;
  await client().proto.byHeaders({ "X-Other": "o" });
  await client().proto.byHeaders(all);
  assert.deepEqual(ownHeaders(received[0]), [["x-other", "o"]]);
  assert.deepEqual(
    ownHeaders(received[1]).sort(),
    [
      ["constructor", "c"],
      ["hasownproperty", "h"],
      ["tostring", "t"],
      ["valueof", "v"],
      ["x-other", "o"],
    ],
  );
});

test(`a response member named __proto__ is the result's own (zod ${withZod ? "on" : "off"})`, { timeout: 20000 }, async () => {
  answer = '{"__proto__": "p", "name": "n"}';
  const member = await client().proto.byQuery();
  assert.ok(Object.hasOwn(member, "__proto__"));
  assert.equal(Object.getOwnPropertyDescriptor(member, "__proto__")?.value, "p");
  assert.equal(Object.getPrototypeOf(member), Object.prototype);
  assert.equal(member.name, "n");
  answer = '{"name": "n"}';
  const without = await client().proto.byQuery();
  assert.ok(!Object.hasOwn(without, "__proto__"));
  assert.equal(Object.getPrototypeOf(without), Object.prototype);
});

test("a union tagged by __proto__ keeps its tag", { timeout: 20000 }, async () => {
  answer = '{"__proto__": "b", "y": 2}';
  const tagged = await client().proto.getTagged();
  assert.equal(Object.getOwnPropertyDescriptor(tagged, "__proto__")?.value, "b");
  assert.equal((tagged as { y?: number }).y, 2);
  if (withZod) {
    // Loaded by path, since the package without zod has no such module.
    const schemas = "../src/schemas/index.js";
    const { ByProtoSchema, RequiredSchema } = (await import(schemas)) as {
      ByProtoSchema: { safeParse: (data: unknown) => { success: boolean } };
      RequiredSchema: { parse: (data: unknown) => object; safeParse: (data: unknown) => { success: boolean } };
    };
    assert.equal(ByProtoSchema.safeParse(JSON.parse('{"__proto__": "c"}')).success, false);
    assert.equal(ByProtoSchema.safeParse({ y: 2 }).success, false);
    const required = RequiredSchema.parse(JSON.parse('{"__proto__": {"a": 1, "b": 2}}'));
    assert.deepEqual(Object.getOwnPropertyDescriptor(required, "__proto__")?.value, { a: 1 });
    assert.equal(Object.getPrototypeOf(required), Object.prototype);
    assert.equal(RequiredSchema.safeParse(JSON.parse('{"__proto__": {"a": "x"}}')).success, false);
  }
});
