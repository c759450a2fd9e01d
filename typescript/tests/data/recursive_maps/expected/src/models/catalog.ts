import type { Entry } from "./entry.ts";

export type Catalog = { [key: string]: Entry } | boolean;
