// Members declared without `type: object` (testing/members/spec.yaml),
// decoded from a server on 127.0.0.1: every declared member comes back and
// is typed, and with zod a missing or wrong required member is refused.
// Members redeclared beside `allOf` keep what the base says of them.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Cat, FileFull, Thing, UserFull } from "../src/index.ts";

let server: Server;
let baseUrl = "";
let answer: unknown = {};
let received: string[] = [];

before(async () => {
  server = await listen((req, res) => {
    let body = "";
    req.on("data", (chunk: Buffer) => (body += chunk.toString()));
    req.on("end", () => {
      if (req.method === "POST") received.push(body);
      res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(answer));
    });
  });
  baseUrl = `${origin(server)}/v1`;
});

after(() => stop(server));

const api = () => new Client({ baseUrl, timeoutMs: 5000 }).default;
const withZod = existsSync(new URL("../src/schemas/index.js", import.meta.url));

test("every declared member comes back, typed", { timeout: 20000 }, async () => {
  answer = { a: "text", inner: { n: 3 } };
  const thing: Thing = await api().getThing("x");
  const n: number | undefined = thing.inner?.n;
  assert.deepEqual([thing.a, n], ["text", 3]);

  answer = { id: "f1", type: "file", name: "a.txt", size: 12, sha1: "85c2" };
  const file: FileFull = await api().getFile("x");
  const fields: [string, string, string, number | undefined, string | undefined] = [file.id, file.type, file.name, file.size, file.sha1];
  assert.deepEqual(fields, ["f1", "file", "a.txt", 12, "85c2"]);
  assert.deepEqual(file, answer);

  answer = { id: "u1", login: "ada", admin: true };
  const user: UserFull = await api().getUser("x");
  const admin: boolean | undefined = user.admin;
  assert.deepEqual([user.id, user.login, admin], ["u1", "ada", true]);
});

test(`a missing or wrong member is refused with zod, returned as received without (zod ${withZod ? "on" : "off"})`, { timeout: 20000 }, async () => {
  const cases: [() => Promise<unknown>, unknown][] = [
    [() => api().getThing("x"), { inner: { n: 3 } }],
    [() => api().getThing("x"), { a: "text", inner: {} }],
    [() => api().getFile("x"), { id: "f1", type: "file", size: 12 }],
    [() => api().getFile("x"), { type: "file", name: "a.txt" }],
    [() => api().getUser("x"), { id: "u1", admin: true }],
    [() => api().getUser("x"), { id: "u1", login: 7 }],
    [() => api().getCat("x"), { kind: "cat" }],
    [() => api().getCat("x"), { name: "Tom" }],
    [() => api().getCat("x"), { kind: "cat", name: 5 }],
    [() => api().getCat("x"), { kind: "dog", name: "Tom" }],
  ];
  for (const [call, body] of cases) {
    answer = body;
    if (withZod) await assert.rejects(call(), ApiResponseValidationError, JSON.stringify(body));
    else assert.deepEqual(await call(), body);
  }
});

test("members redeclared beside allOf keep what the base says of them", { timeout: 20000 }, async () => {
  // @ts-expect-error: the base requires kind and name
  const empty: Cat = {};
  // @ts-expect-error: kind is narrowed to "cat"
  const dog: Cat = { kind: "dog", name: "Rex" };
  assert.ok(empty && dog);

  answer = { kind: "cat", name: "Tom" };
  const cat: Cat = await api().getCat("x");
  const name: string = cat.name;
  assert.deepEqual([cat.kind, name], ["cat", "Tom"]);

  received = [];
  answer = { kind: "cat", name: "Felix" };
  const echoed: Cat = await api().postCat({ kind: "cat", name: "Tom" });
  assert.deepEqual(received.map((b) => JSON.parse(b)), [{ kind: "cat", name: "Tom" }]);
  assert.deepEqual(echoed, answer);
});
