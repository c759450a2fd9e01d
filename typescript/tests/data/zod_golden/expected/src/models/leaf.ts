import { z } from "zod";
import { LeafSchema } from "../schemas/leaf.ts";

export type Leaf = z.infer<typeof LeafSchema>;
