// A generated client with zod schemas against a real HTTP server that this
// test starts on 127.0.0.1 (a free port chosen by the system) and stops.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiError, ApiResponseValidationError, Client } from "../src/index.ts";
import type { Pet } from "../src/index.ts";

interface Received {
  method: string;
  url: string;
  headers: IncomingMessage["headers"];
  body: string;
}

const received: Received[] = [];
const pets: Pet[] = [
  { id: 1, name: "Tom", kind: "cat" },
  { id: 2, name: "Rex", kind: "dog", tag: "good" },
];
let flakyFailures = 0;
let server: Server;
let baseUrl = "";

function reply(res: ServerResponse, status: number, body?: unknown): void {
  if (body === undefined) {
    res.writeHead(status).end();
    return;
  }
  res.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));
}

function route(req: IncomingMessage, body: string, res: ServerResponse): void {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const path = url.pathname;
  if (req.method === "GET" && path === "/api/pets") {
    if (flakyFailures > 0) {
      flakyFailures -= 1;
      return reply(res, 503, { detail: "busy" });
    }
    const limit = Number(url.searchParams.get("limit") ?? pets.length);
    return reply(res, 200, pets.slice(0, limit));
  }
  if (req.method === "POST" && path === "/api/pets") {
    const pet = { id: pets.length + 1, ...JSON.parse(body) };
    pets.push(pet);
    return reply(res, 201, pet);
  }
  const match = /^\/api\/pets\/(\d+)$/.exec(path);
  if (match) {
    const pet = pets.find((p) => p.id === Number(match[1]));
    if (req.method === "DELETE") return reply(res, 204);
    if (Number(match[1]) === 99) return reply(res, 200, { id: "not a number", name: "" });
    if (!pet) return reply(res, 404, { detail: `no pet ${match[1]}` });
    return reply(res, 200, pet);
  }
  if (path === "/api/health") return reply(res, 200, { status: "ok" });
  return reply(res, 500, { detail: "no route" });
}

before(async () => {
  server = await listen((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk: string) => (body += chunk));
    req.on("end", () => {
      received.push({ method: req.method ?? "", url: req.url ?? "", headers: req.headers, body });
      route(req, body, res);
    });
  });
  baseUrl = `${origin(server)}/api/`;
});

after(() => stop(server));

function client(): Client {
  return new Client({ baseUrl, timeoutMs: 5000, retries: 2, retryBackoffMs: 5 });
}

test("lists, reads, creates and deletes pets through the network", { timeout: 20000 }, async () => {
  const api = client().pets;
  const listed = await api.listPets({ limit: 1, "X-Trace": "t-1" });
  assert.deepEqual(listed, [{ id: 1, name: "Tom", kind: "cat" }]);
  const last = received[received.length - 1];
  assert.equal(last.url, "/api/pets?limit=1");
  assert.equal(last.headers["x-trace"], "t-1");

  const rex = await api.getPet(2);
  assert.deepEqual(rex, { id: 2, name: "Rex", kind: "dog", tag: "good" });

  const created = await api.createPet({ name: "Kit", kind: "cat" });
  assert.deepEqual(created, { id: 3, name: "Kit", kind: "cat" });
  const post = received[received.length - 1];
  assert.equal(post.method, "POST");
  assert.equal(post.headers["content-type"], "application/json");
  assert.deepEqual(JSON.parse(post.body), { name: "Kit", kind: "cat" });

  assert.equal(await api.deletePet(3), undefined);
  assert.deepEqual(await client().default.health(), { status: "ok" });
});

test("a server error answer becomes ApiError with the parsed body", { timeout: 20000 }, async () => {
  const error = await client()
    .pets.getPet(42)
    .then(
      () => assert.fail("expected a 404"),
      (e: unknown) => e,
    );
  assert.ok(error instanceof ApiError);
  assert.equal(error.status, 404);
  assert.deepEqual(error.body, { detail: "no pet 42" });
  assert.equal(error.headers["content-type"], "application/json");
});

test("a response that does not fit its schema is refused", { timeout: 20000 }, async () => {
  await assert.rejects(client().pets.getPet(99), ApiResponseValidationError);
});

test("a GET answered 503 is retried until it succeeds", { timeout: 20000 }, async () => {
  flakyFailures = 2;
  const before = received.length;
  const listed = await client().pets.listPets();
  assert.equal(listed.length, 3);
  assert.equal(received.length - before, 3);
});
