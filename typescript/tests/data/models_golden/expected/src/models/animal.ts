import type { Cat } from "./cat.ts";
import type { Dog } from "./dog.ts";

export type Animal = Cat | Dog;
