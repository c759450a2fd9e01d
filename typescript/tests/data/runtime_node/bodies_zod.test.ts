// With zod, a response is typed by what its schema returns: the members a
// default fills in are present, and hold the default when the server leaves
// them out.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { Client } from "../src/index.ts";

let server: Server;
let client: Client;

before(async () => {
  server = await listen((req, res) => {
    let text = "";
    req.setEncoding("utf8");
    req.on("data", (chunk: string) => (text += chunk));
    req.on("end", () => res.writeHead(200, { "content-type": "application/json" }).end(text));
  });
  client = new Client({ baseUrl: origin(server), timeoutMs: 5000 });
});

after(() => stop(server));

test("responses hold the members their defaults fill in", async () => {
  const label = await client.labels.createLabel({ note: "x" });
  const format: "pdf" | "png" | "zpl" = label.format;
  const layout: "4x6" | "letter" = label.layout;
  assert.deepEqual([format, layout, label.note], ["pdf", "4x6", "x"]);
  const shipment = await client.shipments.createShipment({ label: { format: "zpl" } });
  const nested: "4x6" | "letter" = shipment.label.layout;
  assert.equal(nested, "4x6");
  assert.deepEqual(shipment, { label: { format: "zpl", layout: "4x6" } });
});
