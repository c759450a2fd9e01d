import { z } from "zod";

export const DogSchema = z.object({ kind: z.enum(["dog"]), good: z.boolean().default(true) });
