import type { Leaf } from "./leaf.ts";
import type { Page } from "./page.ts";

export interface Node {
  value: string;
  children?: Node[];
  leaf?: Leaf;
  page?: Page<Node>;
}
