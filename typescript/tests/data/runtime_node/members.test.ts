// Members declared without `type: object` (testing/members/spec.yaml),
// decoded from a server on 127.0.0.1: every declared member comes back and
// is typed, and with zod a missing or wrong required member is refused.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { FileFull, Thing, UserFull } from "../src/index.ts";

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
  ];
  for (const [call, body] of cases) {
    answer = body;
    if (withZod) await assert.rejects(call(), ApiResponseValidationError, JSON.stringify(body));
    else assert.deepEqual(await call(), body);
  }
});
