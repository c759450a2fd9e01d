// Request bodies leave out the members their schemas give defaults, with
// and without zod: the calls below compile under the package's strict
// settings, and a server on 127.0.0.1 receives the bodies as written (the
// server applies the defaults).  A value the schema refuses still does not
// compile.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { Client } from "../src/index.ts";

interface Received {
  method: string;
  path: string;
  body: unknown;
}

let server: Server;
let client: Client;
const received: Received[] = [];

before(async () => {
  server = await listen((req, res) => {
    let text = "";
    req.setEncoding("utf8");
    req.on("data", (chunk: string) => (text += chunk));
    req.on("end", () => {
      const path = new URL(req.url ?? "/", "http://127.0.0.1").pathname;
      received.push({ method: req.method ?? "", path, body: JSON.parse(text) });
      // The body back, as a server would store it, with nothing filled in.
      if (path === "/labels" || path === "/shipments" || path === "/others/tree")
        res.writeHead(200, { "content-type": "application/json" }).end(text);
      else res.writeHead(204).end();
    });
  });
  client = new Client({ baseUrl: origin(server), timeoutMs: 5000 });
});

after(() => stop(server));

test("bodies without their defaulted members are sent as written", async () => {
  received.length = 0;
  await client.labels.createLabel({ note: "x" });
  await client.labels.createLabels([{ note: "a" }, { format: "png" }]);
  await client.labels.putLabels({ first: {}, second: { layout: "letter" } });
  await client.labels.labelOrName({ note: "y" });
  await client.labels.labelOrName("by name");
  await client.labels.wrappedLabel({ label: {} });
  await client.labels.labelPage({ items: [{ note: "z" }] });
  await client.shipments.createShipment({ label: { note: "w" } });
  await client.others.plantTree({ name: "oak", children: [{ name: "twig" }] });
  await client.others.plantOrchard({ twig: {}, label: {} });
  assert.deepEqual(received, [
    { method: "POST", path: "/labels", body: { note: "x" } },
    { method: "POST", path: "/labels/batch", body: [{ note: "a" }, { format: "png" }] },
    { method: "PUT", path: "/labels/by-name", body: { first: {}, second: { layout: "letter" } } },
    { method: "POST", path: "/labels/either", body: { note: "y" } },
    { method: "POST", path: "/labels/either", body: "by name" },
    { method: "POST", path: "/labels/wrapped", body: { label: {} } },
    { method: "POST", path: "/labels/page", body: { items: [{ note: "z" }] } },
    { method: "POST", path: "/shipments", body: { label: { note: "w" } } },
    { method: "POST", path: "/others/tree", body: { name: "oak", children: [{ name: "twig" }] } },
    { method: "POST", path: "/others/orchard", body: { twig: {}, label: {} } },
  ]);
});

// Never called: each line must fail to compile.
export function refused(): void {
  // @ts-expect-error a format the document does not list
  void client.labels.createLabel({ format: "gif" });
  // @ts-expect-error a member of another type
  void client.labels.createLabels([{ note: 1 }]);
  // @ts-expect-error a required member left out
  void client.shipments.createShipment({ id: "s" });
  // @ts-expect-error a required member left out, beside a defaulted one
  void client.labels.wrappedLabel({ copies: 2 });
}
