import { z } from "zod";

export const CatSchema = z.object({ kind: z.enum(["cat"]) });
