// The shared table of calls (calls.json beside the package, from
// testing/wire) through the client generated from its spec: every row once
// through an injected fetch, recording the Request, and once through the
// real fetch against a server this test starts on 127.0.0.1, recording the
// request target, headers and body as they arrive.  The same test runs in a package with zod
// schemas and in one without.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import type { IncomingMessage, Server, ServerResponse } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Filter, Job, MaybeFilter } from "../src/index.ts";
import type { WireApi } from "../src/api/wire.ts";

interface Row {
  call: string;
  path: Record<string, unknown>;
  query?: Record<string, unknown>;
  headers?: Record<string, unknown>;
  body?: unknown;
  request?: { method: string; target: string; headers?: Record<string, string>; body?: string };
  refused?: string;
  respond?: { status: number; body?: unknown };
  result?: unknown;
}

interface Seen {
  method: string;
  target: string;
  headers: Record<string, string>;
  body?: string;  // undefined: no body
}

const rows = (JSON.parse(readFileSync(new URL("../../calls.json", import.meta.url), "utf8")) as { calls: Row[] })
  .calls;
const withZod = existsSync(new URL("../src/schemas/index.js", import.meta.url));

// The signatures the table relies on: a success that may come without a
// body resolves to undefined, one that may not keeps its type.
type Equal<A, B> = (<T>() => T extends A ? 1 : 2) extends <T>() => T extends B ? 1 : 2 ? true : false;
const jobMayBeEmpty: Equal<Awaited<ReturnType<WireApi["getJob"]>>, Job | undefined> = true;
const strictJob: Equal<Awaited<ReturnType<WireApi["getJobStrict"]>>, Job> = true;
void jobMayBeEmpty;
void strictJob;

// Path values go as the table has them, whatever the parameter's declared
// type (a text for a number, as an untyped caller may pass).
function call(api: WireApi, row: Row): Promise<unknown> {
  const p = row.path;
  switch (row.call) {
    case "removeMember":
      return api.removeMember(p.project as string, p.member as string);
    case "getFile":
      return api.getFile(p.name as string);
    case "getThing":
      return api.getThing(p.ids as string[], p.filter as Filter, (row.headers ?? {}) as Parameters<WireApi["getThing"]>[2]);
    case "getJob":
      return api.getJob(p.id as string);
    case "getJobStrict":
      return api.getJobStrict(p.id as string);
    case "deletePet":
      return api.deletePet(p.petId as string);
    case "listOwnerOrders":
      return api.listOwnerOrders(p.ownerId as number);
    case "listDayEntries":
      return api.listDayEntries(p.day as string);
    case "getKind":
      return api.getKind(p.kind as "cat");
    case "search":
      return api.search(p.term as string);
    case "getBackslash":
      return api.getBackslash(p.x as string, p.y as string);
    case "getEscapedDot":
      return api.getEscapedDot(p.x as string);
    case "getTab":
      return api.getTab(p.x as string);
    case "getLineBreak":
      return api.getLineBreak(p.x as string);
    case "getTrailingSpaces":
      return api.getTrailingSpaces(p.x as string);
    case "photosSearch":
      return api.photosSearch(row.query ?? {});
    case "exportHistory":
      return api.exportHistory(p.filename as string, row.query ?? {});
    case "getNotes":
      return api.getNotes(p.v as string, row.query ?? {});
    case "getPercent":
      return api.getPercent(p.x as string);
    case "getPercentTwo":
      return api.getPercentTwo(p.x as string);
    case "getMatrix":
      return api.getMatrix(p.x as string);
    case "getEscapedSlash":
      return api.getEscapedSlash(p.x as string);
    case "getEscapedBackslash":
      return api.getEscapedBackslash(p.x as string);
    case "getBackslashFar":
      return api.getBackslashFar(p.v as string);
    case "getTabFar":
      return api.getTabFar();
    case "deleteUser":
      return api.deleteUser(p.id as string);
    // A body the table leaves out is undefined.
    case "postMaybeFilter":
      return api.postMaybeFilter(row.body as MaybeFilter);
    case "postFilterOrNull":
      return api.postFilterOrNull(row.body as Filter | null);
    case "postOptionalFilter":
      return api.postOptionalFilter(row.body as MaybeFilter);
  }
  throw new Error(`no call ${row.call}`);
}

// What the server answers for a row: 204 without a body for a request row.
function answer(row: Row): Response {
  const status = row.respond?.status ?? 204;
  const body = row.respond?.body;
  if (body === undefined) return new Response(null, { status });
  return new Response(JSON.stringify(body), { status, headers: { "content-type": "application/json" } });
}

function checkRow(row: Row, outcome: { value?: unknown; error?: unknown }, seen: Seen[], label: string): void {
  const what = `${label}: ${JSON.stringify(row)}`;
  if (row.refused !== undefined) {
    assert.ok(outcome.error instanceof Error, what);
    assert.ok(outcome.error.message.includes(`"${row.refused}"`), `${what}: ${outcome.error.message}`);
    assert.equal(seen.length, 0, `${what}: something was sent`);
    return;
  }
  assert.equal(outcome.error, undefined, what);
  assert.equal(seen.length, 1, what);
  if (row.request !== undefined) {
    assert.equal(seen[0].method, row.request.method, what);
    assert.equal(seen[0].target, row.request.target, what);
    const sent = Object.fromEntries(
      Object.entries(seen[0].headers).filter(([name]) => name.startsWith("x-") || name === "content-type"),
    );
    assert.deepEqual(sent, row.request.headers ?? {}, what);
    assert.equal(seen[0].body, row.request.body, what);
    assert.equal(outcome.value, undefined, what);
  } else {
    assert.deepEqual(outcome.value, row.result === null ? undefined : row.result, what);
  }
}

async function outcomeOf(promise: Promise<unknown>): Promise<{ value?: unknown; error?: unknown }> {
  try {
    return { value: await promise };
  } catch (error) {
    return { error };
  }
}

test(`every call of the table through an injected fetch (zod ${withZod ? "on" : "off"})`, async () => {
  for (const row of rows) {
    const seen: Seen[] = [];
    const client = new Client({
      baseUrl: "http://127.0.0.1:9/api",
      fetch: async (input, init) => {
        const request = new Request(input, init);
        const url = new URL(request.url);
        const headers: Record<string, string> = {};
        request.headers.forEach((value, name) => (headers[name] = value));
        const body = request.body === null ? undefined : await request.text();
        seen.push({ method: request.method, target: url.pathname.slice("/api".length) + url.search, headers, body });
        return answer(row);
      },
    });
    checkRow(row, await outcomeOf(call(client.wire, row)), seen, "injected fetch");
  }
});

let server: Server;
let baseUrl = "";
let current: Row | undefined;
const received: Seen[] = [];

before(async () => {
  server = await listen((req: IncomingMessage, res: ServerResponse) => {
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      // Raw header pairs: the names as sent, none lost to a name like
      // "__proto__".
      const headers: Record<string, string> = {};
      for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) {
        Object.defineProperty(headers, req.rawHeaders[i].toLowerCase(), {
          value: req.rawHeaders[i + 1],
          enumerable: true,
        });
      }
      const target = req.url ?? "";
      const data = Buffer.concat(chunks);
      received.push({
        method: req.method ?? "",
        target: target.startsWith("/api") ? target.slice(4) : target,
        headers,
        body: data.length === 0 ? undefined : data.toString("utf8"),
      });
      const row = current;
      const status = row?.respond?.status ?? 204;
      const body = row?.respond?.body;
      if (body === undefined) {
        res.writeHead(status).end();
      } else {
        res.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));
      }
    });
  });
  baseUrl = `${origin(server)}/api`;
});

after(() => stop(server));

test(`every call of the table against a server on 127.0.0.1 (zod ${withZod ? "on" : "off"})`, { timeout: 30000 }, async () => {
  const client = new Client({ baseUrl, timeoutMs: 5000 });
  for (const row of rows) {
    current = row;
    received.length = 0;
    const outcome = await outcomeOf(call(client.wire, row));
    checkRow(row, outcome, [...received], "real fetch");
  }
});

test("an empty body where only a JSON success is documented: validated with zod, returned without", async () => {
  const client = new Client({
    baseUrl: "http://127.0.0.1:9/api",
    fetch: async () => new Response(null, { status: 204 }),
  });
  if (withZod) {
    await assert.rejects(client.wire.getJobStrict("j1"), ApiResponseValidationError);
    // A body that is no job is refused even where no body is documented.
    const wrong = new Client({
      baseUrl: "http://127.0.0.1:9/api",
      fetch: async () => new Response(JSON.stringify({ id: 1 }), { status: 200 }),
    });
    await assert.rejects(wrong.wire.getJob("j1"), ApiResponseValidationError);
  } else {
    assert.equal(await client.wire.getJobStrict("j1"), undefined);
  }
});
