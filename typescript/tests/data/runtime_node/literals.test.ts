// The package of testing/literals/spec.yaml, whose text holds every
// character that generated source must not hold raw (controls, invisible
// format characters, bidirectional controls), in every kind of literal,
// comment and name: no generated file holds one raw (but the line feed a
// doc comment keeps), the types accept exactly the document's text, and
// what the client sends and validates against a server on 127.0.0.1 is that
// text.  The same test runs with zod schemas and without.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import type { Server } from "node:http";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { listen, origin, stop } from "./local_server.ts";
import { Client } from "../src/index.ts";
import type { Choice, Thing } from "../src/index.ts";

const withZod = existsSync(new URL("../src/schemas/index.js", import.meta.url));

// The text as the document writes it: the C0 controls between "a" and "b",
// DEL and the C1 controls between "b" and "c", the invisible format
// characters between "c" and "d", the bidirectional controls and the line
// separators between "d" and "e"; and the same without the C0 controls and
// DEL, as the paths and the server hold it.
const T = "a\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1fb\x7f\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9fc\u00ad\u200b\u200c\u200d\u2060\ufeffd\u061c\u200e\u200f\u2028\u2029\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069e";
const W = "ab\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9fc\u00ad\u200b\u200c\u200d\u2060\ufeffd\u061c\u200e\u200f\u2028\u2029\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069e";
const hidden = new Set([...T].filter((c) => !"abcde".includes(c)));

// The generated literal types hold the same text: tsc refuses these
// assignments otherwise.
const choice: Choice = T;
const thing = { [T]: "k", fixed: T, inline_choice: T, choice } as Thing;

let server: Server;
let baseUrl = "";
let answer = "{}";
const received: string[] = [];

before(async () => {
  server = await listen((req, res) => {
    req.resume();
    req.on("end", () => {
      received.push(req.url ?? "");
      res.writeHead(200, { "content-type": "application/json" }).end(answer);
    });
  });
  baseUrl = `${origin(server)}`;
});

after(() => stop(server));

test("no generated file holds one raw", () => {
  const root = fileURLToPath(new URL("../..", import.meta.url));
  // The package's files, without the toolchain and the compiled tests.
  const files = (readdirSync(root, { recursive: true, withFileTypes: true }) as { name: string; parentPath: string; isFile(): boolean }[])
    .filter((entry) => entry.isFile())
    .map((entry) => relative(root, join(entry.parentPath, entry.name)))
    .filter((file) => !/^(node_modules|out)\//.test(file));
  assert.ok(files.includes("package.json") && files.length > 10, files.join(" "));
  for (const file of files) {
    assert.ok(![...file].some((c) => hidden.has(c)), file);
    // Doc comments keep their line feeds as the line breaks they are.
    const text = readFileSync(join(root, file), "utf8");
    assert.ok(![...text].some((c) => c !== "\n" && hidden.has(c)), file);
  }
});

test(`paths, names and values go on the wire as written (zod ${withZod ? "on" : "off"})`, { timeout: 20000 }, async () => {
  const client = new Client({ baseUrl, timeoutMs: 5000 });
  received.length = 0;
  answer = JSON.stringify(thing);
  const got = await client.aBCDE.plainCall({ [T]: choice });
  assert.deepEqual(got, withZod ? { ...thing, fallback: T } : thing);
  // zod picks the variant by the tag, and Cat's schema keeps its own members.
  const cat = { [T]: T, lives: 9 };
  answer = JSON.stringify(cat);
  assert.deepEqual(await client.aBCDE.itemCall("x", T, { lives: 9 }), withZod ? { lives: 9 } : cat);
  answer = "";
  await client.aBCDE.controlCall("x");
  const [plain, item, control] = received.map((target) => new URL(target, baseUrl));
  assert.equal(decodeURIComponent(plain.pathname), "/plain/" + W);
  assert.deepEqual([...plain.searchParams], [[T, T]]);
  assert.equal(decodeURIComponent(item.pathname), "/items/x/" + W + "/" + T);
  assert.equal(decodeURIComponent(control.pathname), "/control/x" + T);
});

test("the document's server is the default base URL", async () => {
  const seen: string[] = [];
  const client = new Client({
    fetch: async (input) => {
      seen.push(input instanceof Request ? input.url : String(input));
      return new Response("{}", { status: 200, headers: { "content-type": "application/json" } });
    },
  });
  await client.aBCDE.plainCall();
  assert.equal(decodeURIComponent(new URL(seen[0]).pathname), "/" + W + "/plain/" + W);
  assert.equal(new URL(seen[0]).host, "literals.test");
});

test("the package manifest describes the API by its title", () => {
  const manifest = JSON.parse(readFileSync(new URL("../../package.json", import.meta.url), "utf8")) as { description: string };
  assert.equal(manifest.description, T + " client (API version 1), generated by quillmere.");
});

test("the patterns, enums and tags check the same text", { skip: !withZod }, async () => {
  // Loaded by path, since the package without zod has no such module.
  const schemas = "../src/schemas/index.js";
  type Schema = { safeParse: (data: unknown) => { success: boolean } };
  const { ThingSchema, MarkedSchema, PetSchema } = (await import(schemas)) as Record<string, Schema>;
  // Thing's pattern: ESC and U+202E after a backslash; Marked's is the same
  // without the backslashes.
  const pattern = new RegExp("^" + T.slice(0, -6).replace("\x1b", "\\\x1b") + "\\\u202e[\u2066-\u2069]+e$");
  const texts: [string, boolean][] = [
    [T, true],
    [T.replace("\u2067\u2068", ""), true],
    [T.replace("\u2066\u2067\u2068\u2069", ""), false],
    [T.replace("\u2028", "\n"), false],
    [T.replace("\u202e", ""), false],
    [T.replace("\x1b", ""), false],
    [T.replace("\x00", ""), false],
    [T.replace("\ufeff", ""), false],
  ];
  for (const [text, matches] of texts) {
    assert.equal(pattern.test(text), matches, text);
    assert.equal(ThingSchema.safeParse({ patterned: text }).success, matches, text);
    assert.equal(MarkedSchema.safeParse({ patterned: text }).success, matches, text);
  }
  // A look-behind JavaScript reads (the Python client leaves it out).
  assert.equal(ThingSchema.safeParse({ unread: T }).success, true);
  assert.equal(ThingSchema.safeParse({ unread: T + "x" }).success, false);
  for (const near of [T.replace("\u2028", "\n"), T.replace("\x1b", ""), T.replace("\u200b", "")]) {
    assert.equal(ThingSchema.safeParse({ fixed: near }).success, false);
    assert.equal(ThingSchema.safeParse({ inline_choice: near }).success, false);
  }
  assert.equal(PetSchema.safeParse({ [T]: T }).success, true);
  assert.equal(PetSchema.safeParse({ [T]: T.slice(0, -1) }).success, false);
});
