import { z } from "zod";
import { CatSchema } from "../schemas/cat.ts";

export type Cat = z.infer<typeof CatSchema>;
