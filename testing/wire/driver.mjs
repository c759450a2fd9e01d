// Makes the calls of calls.json through the compiled TypeScript client, one
// after another, against the server at the origin, from plain JavaScript:
// each value goes as the table has it, whatever type the parameter declares.
// A call the table refuses must throw an Error naming the parameter (the
// server counts what arrives); otherwise the driver fails.
// Usage: node driver.mjs <origin> <calls.json> <compiled index.js>
import { readFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const [origin, callsPath, index] = process.argv.slice(2);
const { Client } = await import(pathToFileURL(index).href);
const { calls } = JSON.parse(readFileSync(callsPath, "utf8"));
const client = new Client({ baseUrl: `${origin}/api` });
let wrong = 0;
for (const row of calls) {
  // Path arguments in the order the document declares them, which is the
  // table's order, then the body when the table gives one (a body left out
  // is undefined: no row leaves one out before a params object); query and
  // header arguments in the one params object.
  const args = Object.values(row.path);
  if ("body" in row) args.push(row.body);
  if (row.query !== undefined || row.headers !== undefined) args.push({ ...row.query, ...row.headers });
  if (row.refused === undefined) {
    await client.wire[row.call](...args);
    continue;
  }
  let message;
  try {
    await client.wire[row.call](...args);
  } catch (error) {
    message = error instanceof Error ? error.message : String(error);
  }
  if (message === undefined || !message.includes(JSON.stringify(row.refused))) {
    wrong += 1;
    console.log(`${JSON.stringify(row)}\n  typescript was not refused naming the parameter: ${message}`);
  }
}
process.exitCode = wrong === 0 ? 0 : 1;
