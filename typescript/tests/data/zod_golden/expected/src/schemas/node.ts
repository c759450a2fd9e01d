import { z } from "zod";

import type { Node } from "../models/node.ts";
import { LeafSchema } from "./leaf.ts";
import { PageSchema } from "./page.ts";
export const NodeSchema: z.ZodType<Node, z.ZodTypeDef, unknown> = z.object({ value: z.string().min(1).regex(/^[a-z\/]+$/), children: z.array(z.lazy(() => NodeSchema)).optional(), leaf: z.lazy(() => LeafSchema).optional(), page: PageSchema(z.lazy(() => NodeSchema)).optional() });
