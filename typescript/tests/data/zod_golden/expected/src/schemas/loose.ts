import { z } from "zod";

import { DogSchema } from "./dog.ts";
import { LeafSchema } from "./leaf.ts";
export const LooseSchema = z.union([z.lazy(() => LeafSchema), z.lazy(() => DogSchema)]);
