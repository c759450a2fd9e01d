// Behaviour of the runtime every generated package carries (client.ts,
// errors.ts, auth.ts), through an injected fetch.  Compiled with the
// package it is copied into, whose spec declares no servers.
import { test } from "node:test";
import assert from "node:assert/strict";
import {
  ApiError,
  ApiKeyAuth,
  ApiResponseValidationError,
  BasicAuth,
  BearerAuth,
  Client,
  MissingBaseUrlError,
} from "../src/index.ts";
import type { ClientOptions } from "../src/index.ts";
import { parseResponse } from "../src/client.ts";

const BASE = "https://api.test";

interface Call {
  url: string;
  init: RequestInit;
  self: unknown;
}

// A canned answer, turned into a fresh Response at each call.
interface Canned {
  status: number;
  body: string | null;
  headers?: Record<string, string>;
}

type Answer = Canned | Error | ((init: RequestInit) => Promise<Response>);

// A fetch that answers from a script, one entry per call, and records each
// call (with `this`, which must never be the client).
function scripted(answers: Answer[]): { fetch: typeof globalThis.fetch; calls: Call[] } {
  const calls: Call[] = [];
  const fetch = async function (this: unknown, input: RequestInfo | URL, init?: RequestInit) {
    calls.push({ url: String(input), init: init ?? {}, self: this });
    const answer = answers[Math.min(calls.length, answers.length) - 1];
    if (answer instanceof Error) throw answer;
    if (typeof answer === "function") return answer(init ?? {});
    return new Response(answer.body, { status: answer.status, headers: answer.headers });
  };
  return { fetch: fetch as typeof globalThis.fetch, calls };
}

// The rejection of a request that must fail.
async function failure(request: Promise<unknown>): Promise<any> {
  try {
    await request;
  } catch (error) {
    return error;
  }
  assert.fail("the request succeeded");
}

function json(status: number, body: unknown, headers: Record<string, string> = {}): Canned {
  return { status, body: JSON.stringify(body), headers: { "content-type": "application/json", ...headers } };
}

function text(status: number, body: string | null): Canned {
  return { status, body };
}

function client(fetch: typeof globalThis.fetch, options: ClientOptions = {}): Client {
  return new Client({ baseUrl: BASE, fetch, retryBackoffMs: 1, ...options });
}

// Records every setTimeout delay and runs sleeps at once.  The attempt
// timer (timeoutMs) is told apart by its value, 60000.
async function withRecordedDelays<T>(run: () => Promise<T>): Promise<{ result: T; sleeps: number[] }> {
  const original = globalThis.setTimeout;
  const sleeps: number[] = [];
  globalThis.setTimeout = ((fn: () => void, ms?: number) => {
    if (ms === 60000) return original(fn, ms);
    sleeps.push(ms ?? 0);
    return original(fn, 0);
  }) as typeof globalThis.setTimeout;
  try {
    return { result: await run(), sleeps };
  } finally {
    globalThis.setTimeout = original;
  }
}

test("GET is retried on 503 and on a thrown fetch; POST is not", async () => {
  const get = scripted([json(503, {}), new TypeError("network down"), json(200, { ok: 1 })]);
  assert.deepEqual(await client(get.fetch, { retries: 2 })._request("GET", "/x"), { ok: 1 });
  assert.equal(get.calls.length, 3);

  const post503 = scripted([json(503, { busy: true }), json(200, {})]);
  const error = await failure(client(post503.fetch, { retries: 2 })._request("POST", "/x"));
  assert.ok(error instanceof ApiError);
  assert.equal(error.status, 503);
  assert.equal(post503.calls.length, 1);

  const postThrown = scripted([new TypeError("network down"), json(200, {})]);
  await assert.rejects(client(postThrown.fetch, { retries: 2 })._request("POST", "/x"), TypeError);
  assert.equal(postThrown.calls.length, 1);
});

test("429 is retried whatever the method, up to the configured count", async () => {
  const post = scripted([json(429, {}), json(201, { id: 7 })]);
  assert.deepEqual(await client(post.fetch, { retries: 1 })._request("POST", "/x"), { id: 7 });
  assert.equal(post.calls.length, 2);

  const always = scripted([json(429, { slow: "down" })]);
  const error = await failure(client(always.fetch, { retries: 2 })._request("GET", "/x"));
  assert.ok(error instanceof ApiError);
  assert.equal(error.status, 429);
  assert.equal(always.calls.length, 3);
});

test("no retries by default; other 4xx answers are never retried", async () => {
  const none = scripted([json(503, {}), json(200, {})]);
  await assert.rejects(client(none.fetch)._request("GET", "/x"), ApiError);
  assert.equal(none.calls.length, 1);

  const notFound = scripted([json(404, {}), json(200, {})]);
  await assert.rejects(client(notFound.fetch, { retries: 3 })._request("GET", "/x"), ApiError);
  assert.equal(notFound.calls.length, 1);
});

test("retryMethods replaces the idempotent methods, in any case", async () => {
  const post = scripted([json(500, {}), json(200, { done: true })]);
  const c = client(post.fetch, { retries: 1, retryMethods: ["post"] });
  assert.deepEqual(await c._request("POST", "/x"), { done: true });
  assert.equal(post.calls.length, 2);

  const get = scripted([json(500, {}), json(200, {})]);
  await assert.rejects(client(get.fetch, { retries: 1, retryMethods: ["post"] })._request("GET", "/x"), ApiError);
  assert.equal(get.calls.length, 1);
});

// A fetch that never answers until its signal aborts, as a real one would.
function hanging(init: RequestInit): Promise<Response> {
  return new Promise((_resolve, reject) => {
    init.signal?.addEventListener("abort", () => reject(init.signal?.reason));
  });
}

test("each attempt times out through its abort signal", { timeout: 10000 }, async () => {
  const once = scripted([hanging]);
  const error = await failure(client(once.fetch, { timeoutMs: 20 })._request("GET", "/slow"));
  assert.equal(error.name, "AbortError");
  assert.ok(once.calls[0].init.signal instanceof AbortSignal);

  const retried = scripted([hanging, json(200, { late: true })]);
  assert.deepEqual(await client(retried.fetch, { timeoutMs: 20, retries: 1 })._request("GET", "/slow"), { late: true });
  assert.equal(retried.calls.length, 2);
  assert.ok(retried.calls[0].init.signal?.aborted);
  assert.ok(!retried.calls[1].init.signal?.aborted);
});

test("the timeout also covers reading the body", { timeout: 10000 }, async () => {
  // Headers arrive at once; the body never ends unless the signal aborts it.
  const slowBody = scripted([
    async (init) => {
      const body = new ReadableStream<Uint8Array>({
        start(controller) {
          controller.enqueue(new TextEncoder().encode("{"));
          init.signal?.addEventListener("abort", () => controller.error(init.signal?.reason));
        },
      });
      return new Response(body, { status: 200 });
    },
  ]);
  const error = await failure(client(slowBody.fetch, { timeoutMs: 30 })._request("GET", "/x"));
  assert.equal(error.name, "AbortError");
});

test("Retry-After: seconds capped at 30 s, HTTP dates, anything else falls back to backoff", async () => {
  const originalRandom = Math.random;
  Math.random = () => 0.5;
  try {
    const run = async (retryAfter: string) => {
      const f = scripted([json(503, {}, { "Retry-After": retryAfter }), json(200, {})]);
      const c = client(f.fetch, { retries: 1, retryBackoffMs: 1000, timeoutMs: 60000 });
      return (await withRecordedDelays(() => c._request("GET", "/x"))).sleeps;
    };
    assert.deepEqual(await run("3"), [3000]);
    assert.deepEqual(await run(" 120 "), [30000]);
    // Neither digits nor an HTTP date: half of the 1000 ms backoff window.
    assert.deepEqual(await run("1.5"), [500]);
    assert.deepEqual(await run("soon"), [500]);
    assert.deepEqual(await run("-5"), [500]);
    // A date in the past means now: no sleep at all.
    assert.deepEqual(await run("Sun, 06 Nov 1994 08:49:37 GMT"), []);
    assert.deepEqual(await run("Sunday, 06-Nov-94 08:49:37 GMT"), []);
    assert.deepEqual(await run("Sun Nov  6 08:49:37 1994"), []);
    const future = new Date(Date.now() + 10000).toUTCString();
    const [waited] = await run(future);
    assert.ok(waited > 8000 && waited <= 10000, `waited ${waited}`);
    // No header: full-jitter backoff, doubling per attempt.
    const f = scripted([json(503, {}), json(503, {}), json(200, {})]);
    const c = client(f.fetch, { retries: 2, retryBackoffMs: 1000, timeoutMs: 60000 });
    assert.deepEqual((await withRecordedDelays(() => c._request("GET", "/x"))).sleeps, [500, 1000]);
  } finally {
    Math.random = originalRandom;
  }
});

test("the base URL loses one trailing slash; without one the client refuses to start", async () => {
  const seen = async (baseUrl: string) => {
    const f = scripted([json(200, {})]);
    await new Client({ baseUrl, fetch: f.fetch })._request("GET", "/ping");
    return f.calls[0].url;
  };
  assert.throws(() => new Client(), MissingBaseUrlError);
  assert.throws(() => new Client({ baseUrl: "" }), MissingBaseUrlError);
  assert.throws(() => new Client({ baseUrl: "/" }), MissingBaseUrlError);
  const error = (() => {
    try {
      new Client();
    } catch (e) {
      return e as Error;
    }
  })();
  assert.equal(error?.name, "MissingBaseUrlError");
  assert.equal(
    error?.message,
    "no base URL configured: the spec declares no servers entry, so pass baseUrl to the Client constructor",
  );
  assert.equal(await seen("https://api.test/v1/"), "https://api.test/v1/ping");
  assert.equal(await seen("https://api.test/v1"), "https://api.test/v1/ping");
  assert.equal(await seen("https://api.test//"), "https://api.test//ping");
});

test("fetch is called as a plain function, the global one included", async () => {
  const f = scripted([json(200, {})]);
  await client(f.fetch)._request("GET", "/x");
  assert.equal(f.calls[0].self, undefined);

  const original = globalThis.fetch;
  let self: unknown = "unset";
  globalThis.fetch = async function (this: unknown) {
    self = this;
    return new Response("{}", { status: 200 });
  } as typeof globalThis.fetch;
  try {
    await new Client({ baseUrl: BASE })._request("GET", "/x");
  } finally {
    globalThis.fetch = original;
  }
  assert.equal(self, undefined);
});

test("headers, query and body: defaults, dropped nulls, strings, JSON", async () => {
  const f = scripted([json(200, {})]);
  const defaults = { "X-Default": "d" };
  await client(f.fetch, { defaultHeaders: defaults })._request("PUT", "/items", {
    query: { a: 1, b: undefined, c: null, d: true, e: "x y" },
    headers: { "X-Count": 3, "X-None": undefined, "X-Null": null },
    body: { name: "n" },
  });
  const call = f.calls[0];
  assert.equal(call.url, "https://api.test/items?a=1&d=true&e=x+y");
  assert.equal(call.init.method, "PUT");
  assert.deepEqual(call.init.headers, {
    "X-Default": "d",
    "X-Count": "3",
    "Content-Type": "application/json",
  });
  assert.equal(call.init.body, '{"name":"n"}');
  // The defaults object is not changed by a request.
  assert.deepEqual(defaults, { "X-Default": "d" });

  const bare = scripted([json(200, {})]);
  await client(bare.fetch)._request("GET", "/items");
  assert.equal(bare.calls[0].init.body, undefined);
  assert.deepEqual(bare.calls[0].init.headers, {});
});

test("auth classes set their header or query entry", async () => {
  const seen = async (auth: BearerAuth | BasicAuth | ApiKeyAuth) => {
    const f = scripted([json(200, {})]);
    await client(f.fetch, { auth })._request("GET", "/me");
    return f.calls[0];
  };
  assert.deepEqual((await seen(new BearerAuth("tok"))).init.headers, { Authorization: "Bearer tok" });
  // Credentials go as their UTF-8 bytes, the header the Python client's
  // httpx.BasicAuth sends for each pair (computed with it).
  const basic: [string, string, string][] = [
    ["user", "pass", "Basic dXNlcjpwYXNz"],
    ["me", "secret", "Basic bWU6c2VjcmV0"],
    ["me", "p\u00e4ssw\u00f6rd", "Basic bWU6cMOkc3N3w7ZyZA=="],
    ["me", "\u043f\u0430\u0440\u043e\u043b\u044c", "Basic bWU60L/QsNGA0L7Qu9GM"],
    ["\u30e6\u30fc\u30b6\u30fc", "p:w", "Basic 44Om44O844K244O8OnA6dw=="],
  ];
  for (const [user, password, header] of basic) {
    assert.deepEqual((await seen(new BasicAuth(user, password))).init.headers, { Authorization: header }, password);
  }
  assert.deepEqual((await seen(new ApiKeyAuth("k1", "X-Api-Key"))).init.headers, { "X-Api-Key": "k1" });
  const inQuery = await seen(new ApiKeyAuth("k 2", "api_key", "query"));
  assert.equal(inQuery.url, "https://api.test/me?api_key=k+2");
  assert.deepEqual(inQuery.init.headers, {});
});

test("responses: JSON, text that is not JSON, empty bodies", async () => {
  const ok = scripted([
    json(200, [1, 2]),
    text(200, "plain text"),
    text(204, null),
    text(200, ""),
  ]);
  const c = client(ok.fetch);
  assert.deepEqual(await c._request("GET", "/x"), [1, 2]);
  assert.equal(await c._request("GET", "/x"), "plain text");
  assert.equal(await c._request("GET", "/x"), undefined);
  assert.equal(await c._request("GET", "/x"), undefined);
});

test("ApiError carries status, parsed body, headers and the response", async () => {
  const f = scripted([json(404, { detail: "no such pet" }, { "X-Request-Id": "r1" })]);
  const error = await failure(client(f.fetch)._request("GET", "/pets/1"));
  assert.ok(error instanceof ApiError);
  assert.ok(error instanceof Error);
  assert.equal(error.name, "ApiError");
  assert.equal(error.message, "API error 404");
  assert.equal(error.status, 404);
  assert.deepEqual(error.body, { detail: "no such pet" });
  assert.equal(error.headers["x-request-id"], "r1");
  assert.equal(error.headers["content-type"], "application/json");
  assert.ok(error.response instanceof Response);
  assert.equal(error.response.status, 404);

  const broken = scripted([text(502, "upstream broke")]);
  const plain = await failure(client(broken.fetch)._request("DELETE", "/x"));
  assert.equal(plain.body, "upstream broke");
});

test("parseResponse returns the parsed value or wraps the failure", () => {
  const schema = {
    parse(data: unknown): number {
      if (typeof data !== "number") throw new RangeError("not a number");
      return data * 2;
    },
  };
  assert.equal(parseResponse(schema, 21), 42);
  const error = (() => {
    try {
      parseResponse(schema, "x");
    } catch (e) {
      return e;
    }
  })();
  assert.ok(error instanceof ApiResponseValidationError);
  assert.equal(error.name, "ApiResponseValidationError");
  assert.equal(error.message, "API response failed schema validation");
  assert.ok(error.cause instanceof RangeError);
});
