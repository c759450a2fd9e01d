import type { Apple } from "./apple.ts";
import type { Zebra } from "./zebra.ts";

export type Both = Zebra & Apple;
