import { z } from "zod";
import { CodeSchema } from "../schemas/code.ts";

export type Code = z.infer<typeof CodeSchema>;
