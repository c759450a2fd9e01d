import type { Cat } from "./cat.ts";

export type Either = Cat | Cat;
