import { z } from "zod";

import type { Tree } from "../models/tree.ts";
export const TreeSchema: z.ZodType<Tree> = z.record(z.string(), z.lazy(() => TreeSchema));
