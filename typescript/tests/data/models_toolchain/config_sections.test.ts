// The package generated from the configuration of thirty sections (built in
// models_toolchain_test.cpp): its zod schema, annotated with the declared
// type, takes configurations and refuses wrong values at any depth.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ConfigSchema } from "../src/schemas/config.ts";
import type { Config } from "../src/models/config.ts";

// Members beside the declared ones are the catchall's; TypeScript would not
// take such a literal as a Config (each member must also fit the index
// signature), so the data is untyped, as a response's is.
const valid = {
  section0: {
    enabled: true,
    mode: "shadow",
    routes: {
      main: {
        weight: 1,
        target: { url: "https://a.test", timeoutMs: 50, headers: { "x-a": "b" } },
        next: { weight: 2, next: { weight: 3, depth: 7 }, fallback: "/x" },
        limit: 10,
        match: { prefix: "/p", methods: ["GET"] },
      },
    },
  },
  section17: { routes: { r: { next: { next: { target: { url: "u" } } } } } },
  section29: {},
};

test("a configuration of every shape parses to itself", () => {
  const parsed: Config = ConfigSchema.parse(valid);
  assert.deepEqual(parsed, valid);
  assert.deepEqual(ConfigSchema.parse({}), {});
});

test("wrong values are refused at every depth", () => {
  const wrong: unknown[] = [
    { section0: { mode: "loud" } },
    { section3: { enabled: "yes" } },
    { section17: { routes: { r: { weight: "1" } } } },
    { section17: { routes: { r: { next: { next: { target: { timeoutMs: 5 } } } } } } },
    { section17: { routes: { r: { next: { next: { target: { url: "u", timeoutMs: -1 } } } } } } },
    { section29: { routes: { r: { extra: true } } } },
    { section29: { routes: { r: { next: { match: { methods: "GET" } } } } } },
    { section29: { routes: "none" } },
  ];
  for (const value of wrong) {
    assert.equal(ConfigSchema.safeParse(value).success, false, JSON.stringify(value));
  }
});
