import { z } from "zod";
import { AnimalSchema } from "../schemas/animal.ts";

export type Animal = z.infer<typeof AnimalSchema>;
