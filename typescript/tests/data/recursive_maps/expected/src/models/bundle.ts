import type { Box } from "./box.ts";
import type { Catalog } from "./catalog.ts";
import type { JsonLike } from "./json-like.ts";
import type { Merged } from "./merged.ts";
import type { Nested } from "./nested.ts";
import type { Paged } from "./paged.ts";
import type { Tree } from "./tree.ts";

export interface Bundle {
  jsonLike?: JsonLike;
  tree?: Tree;
  merged?: Merged;
  catalog?: Catalog;
  nested?: Nested;
  box?: Box;
  paged?: Paged;
}
