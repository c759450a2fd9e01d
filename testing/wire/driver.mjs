// Makes the calls of calls.json that reach the server through the compiled
// TypeScript client, one after another, against the server at the origin.
// Usage: node driver.mjs <origin> <calls.json> <compiled index.js>
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [origin, callsPath, index] = process.argv.slice(2);
const { Client } = await import(pathToFileURL(index).href);
const { calls } = JSON.parse(readFileSync(callsPath, "utf8"));
const client = new Client({ baseUrl: `${origin}/api` });
for (const row of calls) {
  if (row.refused !== undefined) continue;
  // Path arguments in the order the document declares them, which is the
  // table's order; header arguments in the one params object.
  const args = Object.values(row.path);
  if (row.headers !== undefined) args.push(row.headers);
  await client.wire[row.call](...args);
}
