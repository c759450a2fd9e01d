// 3.0 `nullable: true` beside `anyOf`, `oneOf`, `allOf` and `$ref`
// (testing/nullable/spec.yaml), decoded from a server on 127.0.0.1: each
// such member is typed to take null and stays required where the document
// requires it; with zod null passes and a wrong value is refused.  A file's
// members written with `nullable` as an allOf part of its own, as box.com
// writes them: the referenced model, taking null where the part says so.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import type { Server } from "node:http";
import { listen, origin, stop } from "./local_server.ts";
import { ApiResponseValidationError, Client } from "../src/index.ts";
import type { Address, Charge, ChargeList, Customer, File, FolderMini, Holder, Permissions, Pet, UserMini } from "../src/index.ts";

let server: Server;
let baseUrl = "";
let answer: unknown = {};
const urls: string[] = [];

before(async () => {
  server = await listen((req, res) => {
    urls.push(req.url ?? "");
    req.resume();
    req.on("end", () => res.writeHead(200, { "content-type": "application/json" }).end(JSON.stringify(answer)));
  });
  baseUrl = `${origin(server)}/v1`;
});

after(() => stop(server));

const api = () => new Client({ baseUrl, timeoutMs: 5000 }).default;
const withZod = existsSync(new URL("../src/schemas/index.js", import.meta.url));

// Null is a value of each member's type.
const nulls: [Charge["application"], Charge["customer"], Charge["failure_balance_transaction"], Holder["matched_address"],
  Holder["owner"], Holder["pet"], Pet, Holder["size"], Holder["label"], File["shared_permissions"], Holder["state"],
  Holder["home"], File["parent"], File["shared_link"]] = [null, null, null, null, null, null, null, null, null, null, null,
  null, null, null];
void nulls;
// A part that says `nullable: false` leaves the model as it is.
// @ts-expect-error modified_by takes no null
const modifiedByNull: File["modified_by"] = null;
void modifiedByNull;

// Required members stay required.
// @ts-expect-error matched_address is required
const missing: Holder = { owner: null, pet: null, size: null, label: null };
void missing;

const charge = (members: Record<string, unknown> = {}) => ({
  id: "ch_1", object: "charge", amount: 100, application: null, customer: null, failure_balance_transaction: null, ...members,
});
const holderOfNulls = { matched_address: null, owner: null, pet: null, size: null, label: null };
const file = (members: Record<string, unknown> = {}) => ({
  id: "f", permissions: { can_download: true }, modified_by: { id: "u", type: "user" }, parent: { id: "0" }, ...members,
});

test("a charge page with its members null decodes", { timeout: 20000 }, async () => {
  const page = { object: "list", has_more: false, url: "/v1/charges", data: [
    charge(),
    charge({ id: "ch_2", review: null, application: { id: "ca_1", object: "application", name: null }, customer: "cus_1",
      failure_balance_transaction: { id: "txn_1", amount: -100 } }),
  ] };
  answer = page;
  urls.length = 0;
  const got: ChargeList = await api().listCharges({ status: "failed" });
  const [first, second] = got.data;
  assert.deepEqual([first?.application, first?.customer, first?.failure_balance_transaction], [null, null, null]);
  const application = second?.application;
  assert.equal(typeof application === "object" && application !== null ? application.id : undefined, "ca_1");
  // (Compared last: the assertion narrows its argument to the expected value's type.)
  assert.deepEqual(got, page);
  await api().listCharges({ status: null });
  await api().listCharges();
  assert.deepEqual(urls, ["/v1/charges?status=failed", "/v1/charges", "/v1/charges"]);
});

test("every shape takes null and its values", { timeout: 20000 }, async () => {
  answer = holderOfNulls;
  assert.deepEqual(await api().getHolder("h"), holderOfNulls);
  const everything = { matched_address: { city: "Oslo" }, previous_address: null, owner: { id: "c", object: "customer" },
    sponsor: null, pet: { kind: "dog", barks: true }, other_pet: { kind: "cat", meows: false }, size: 3,
    label: { city: "Bergen" }, note: null, state: null, home: { city: "Rome" } };
  answer = everything;
  const holder: Holder = await api().getHolder("h");
  const address: Address | null = holder.matched_address;
  const owner: Customer | null = holder.owner;
  assert.deepEqual([address?.city, owner?.id, holder.pet?.kind], ["Oslo", "c", "dog"]);
  assert.deepEqual(holder, everything);
});

test("a member written as a reference beside a description is the model", { timeout: 20000 }, async () => {
  answer = file({ shared_permissions: null });
  const got: File = await api().getFile("f");
  const permissions: Permissions = got.permissions;
  assert.deepEqual([permissions.can_download, got.shared_permissions], [true, null]);
});

test("nullable written as an allOf part", { timeout: 20000 }, async () => {
  // As a file without a shared link in its root folder arrives.
  const rootFile = file({ modified_by: { id: "u", type: "user", login: "ann" }, parent: null, shared_link: null });
  answer = rootFile;
  let got: File = await api().getFile("f");
  const user: UserMini = got.modified_by;
  assert.deepEqual([user.login, got.parent, got.shared_link], ["ann", null, null]);
  assert.deepEqual(got, rootFile);
  const shared = file({ parent: { id: "0", name: "All Files" }, shared_link: { url: "https://l", download_count: 2 } });
  answer = shared;
  got = await api().getFile("f");
  const parent: FolderMini | null = got.parent;
  assert.deepEqual([parent?.name, got.shared_link?.url], ["All Files", "https://l"]);
  assert.deepEqual(got, shared);
});

test(`a wrong or missing value is refused with zod, returned as received without (zod ${withZod ? "on" : "off"})`, { timeout: 20000 }, async () => {
  const holder = (members: Record<string, unknown>) => ({ ...holderOfNulls, ...members });
  const without = (name: string) => Object.fromEntries(Object.entries(holderOfNulls).filter(([k]) => k !== name));
  const page = (c: unknown) => ({ object: "list", has_more: false, url: "/", data: [c] });
  const cases: [() => Promise<unknown>, unknown][] = [
    ...[
      holder({ matched_address: 5 }), holder({ matched_address: {} }), holder({ previous_address: "Oslo" }),
      holder({ owner: "c" }), holder({ sponsor: { id: "c", object: "cat" } }), holder({ pet: { kind: "cow" } }),
      holder({ pet: { kind: "cat", barks: true } }), holder({ other_pet: 1 }), holder({ size: [3] }), holder({ label: 7 }),
      holder({ note: {} }), holder({ state: "pending" }), holder({ home: "Rome" }), ...Object.keys(holderOfNulls).map(without),
    ].map((body): [() => Promise<unknown>, unknown] => [() => api().getHolder("h"), body]),
    [() => api().listCharges(), page(charge({ application: 5 }))],
    [() => api().listCharges(), page(charge({ customer: { id: "c" } }))],
    ...[
      file({ permissions: null }), file({ permissions: { can_preview: true } }),
      // Beside a part that says `nullable: false`: the model, and no null.
      file({ modified_by: { type: "user", login: "ann" } }), file({ modified_by: { id: "u", type: "group" } }),
      file({ modified_by: null }), file({ parent: { name: "root" } }), file({ shared_link: { download_count: 1 } }),
      file({ shared_link: "https://l" }),
      ...["modified_by", "parent"].map((name) => Object.fromEntries(Object.entries(file()).filter(([k]) => k !== name))),
    ].map((body): [() => Promise<unknown>, unknown] => [() => api().getFile("f"), body]),
  ];
  for (const [call, body] of cases) {
    answer = body;
    if (withZod) await assert.rejects(call(), ApiResponseValidationError, JSON.stringify(body));
    else assert.deepEqual(await call(), body);
  }
});
