export type { Setting } from "./setting.ts";
export type { Tree } from "./tree.ts";
