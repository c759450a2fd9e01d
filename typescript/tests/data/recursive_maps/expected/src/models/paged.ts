import type { Page } from "./page.ts";

export type Paged = { [key: string]: Page<Paged> } | string;
