import { z } from "zod";

export const LeafSchema = z.object({ size: z.number().int().gte(0).default(1), label: z.string().optional() });
