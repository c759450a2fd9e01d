import type { Catalog } from "./catalog.ts";

export type Entry = Catalog | number;
