import { test } from "node:test";
import assert from "node:assert/strict";
import { Client, MissingBaseUrlError } from "../src/index.ts";

const okFetch: typeof globalThis.fetch = async () =>
  new Response("{}", { status: 200, headers: { "content-type": "application/json" } });

test("constructs a client exposing every tag", () => {
  const client = new Client({ baseUrl: "https://api.quillmere.test", fetch: okFetch });
  assert.ok(client.pets, "pets api is missing");
  assert.ok(client.storeItems, "storeItems api is missing");
  assert.ok(client.default, "default api is missing");
});

test("sends a request through the injected fetch", async () => {
  const seen: string[] = [];
  const client = new Client({
    baseUrl: "https://api.quillmere.test",
    fetch: async (input) => {
      seen.push(String(input));
      return new Response("{}", { status: 200 });
    },
  });
  await client._request("GET", "/ping");
  assert.deepEqual(seen, ["https://api.quillmere.test/ping"]);
});

test("rejects a missing base URL", () => {
  assert.throws(() => new Client(), MissingBaseUrlError);
});
