import { z } from "zod";
import { LooseSchema } from "../schemas/loose.ts";

export type Loose = z.infer<typeof LooseSchema>;
