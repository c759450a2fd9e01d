// A package whose tags, parameters and paths collide with the generated
// code's own names or hold characters that end a literal: it compiles (this
// file is compiled with it) and every method sends the request its operation describes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { BearerAuth, Client } from "../src/index.ts";

interface Seen {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
}

function recording(answer: unknown = { name: "n" }): { client: Client; seen: Seen[] } {
  const seen: Seen[] = [];
  const client = new Client({
    auth: new BearerAuth("secret"),
    fetch: async (input, init) => {
      seen.push({
        method: String(init?.method),
        url: String(input),
        headers: { ...(init?.headers as Record<string, string>) },
        body: init?.body === undefined ? undefined : JSON.parse(String(init.body)),
      });
      return new Response(JSON.stringify(answer), { status: 200 });
    },
  });
  return { client, seen };
}

const BASE = "https://api.test/say%20%22hi%22";

test("tags named after client members get their own fields; the members keep working", async () => {
  const { client, seen } = recording();
  await client.auth2.getAuth("pkg", 7, { new: true });
  assert.equal(seen[0].url, `${BASE}/auth/pkg/7?new=true`);
  // The auth option still applies: the field named auth was not replaced.
  assert.equal(seen[0].headers.Authorization, "Bearer secret");

  await client.baseUrl2.getData("d", "p");
  assert.equal(seen[1].url, `${BASE}/data/d/p`);
  await client.retries2.retryNow();
  assert.equal(seen[2].url, `${BASE}/retry`);
  assert.equal(typeof client.constructor2.make, "function");
  assert.equal(client.constructor, Client);
});

test("parameters named body, params or after reserved words", async () => {
  const { client, seen } = recording();
  const made = await client.constructor2.make("b", "p", { name: "thing" }, { class: "c" });
  assert.deepEqual(made, { name: "n" });
  assert.equal(seen[0].method, "POST");
  assert.equal(seen[0].url, `${BASE}/ctor/b/p?class=c`);
  assert.deepEqual(seen[0].body, { name: "thing" });
});

test("path parameters equal after conversion stay apart", async () => {
  const { client, seen } = recording();
  await client.tag2fa.verify("first", "second");
  assert.equal(seen[0].url, `${BASE}/2fa/first/second`);
});

test("a query and a header parameter of one name both arrive", async () => {
  const { client, seen } = recording();
  await client.tag.bang({ limit: 5, limit2: "header-limit", "x-trace": "t1" });
  assert.equal(seen[0].url, `${BASE}/bang?limit=5`);
  assert.equal(seen[0].headers.limit, "header-limit");
  assert.equal(seen[0].headers["x-trace"], "t1");
});

test("tags with one file name share one class; a tag named default keeps its name", async () => {
  const { client, seen } = recording(["a"]);
  assert.deepEqual(await client.pets.listPets(), ["a"]);
  await client.pets.deletePet("p/1");
  assert.equal(seen[1].url, `${BASE}/pets/p%2F1`);
  assert.deepEqual(await client.default.listDefaults(), ["a"]);
});

test("paths keep backquotes, ${ and quotes as text", async () => {
  const { client, seen } = recording();
  await client.paths.getFile("42");
  await client.paths.getRaw();
  assert.equal(decodeURIComponent(new URL(seen[0].url).pathname), "/say \"hi\"/files/`${x}`/42");
  // A backslash is sent encoded: the URL parser would read it as "/".
  assert.equal(new URL(seen[1].url).pathname.includes("%5Cback"), true);
  assert.equal(decodeURIComponent(new URL(seen[1].url).pathname), "/say \"hi\"/raw/\"q\"\\back`tick${y}");
});

test("methods named after the API class's own members or not identifiers", async () => {
  const { client, seen } = recording();
  await client.methods.client_();
  await client.methods.constructor_();
  await client.methods._2faVerify();
  assert.deepEqual(
    seen.map((s) => `${s.method} ${s.url}`),
    [`GET ${BASE}/methods/client`, `GET ${BASE}/methods/constructor`, `POST ${BASE}/methods/2fa`],
  );
});
