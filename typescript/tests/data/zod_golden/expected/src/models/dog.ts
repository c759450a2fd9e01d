import { z } from "zod";
import { DogSchema } from "../schemas/dog.ts";

export type Dog = z.infer<typeof DogSchema>;
