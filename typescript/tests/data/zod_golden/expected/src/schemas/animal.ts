import { z } from "zod";

import { CatSchema } from "./cat.ts";
import { DogSchema } from "./dog.ts";
export const AnimalSchema = z.discriminatedUnion("kind", [CatSchema, DogSchema]);
