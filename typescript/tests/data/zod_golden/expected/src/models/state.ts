import { z } from "zod";
import { StateSchema } from "../schemas/state.ts";

export type State = z.infer<typeof StateSchema>;
