import { z } from "zod";

import { DogSchema } from "./dog.ts";
import { LeafSchema } from "./leaf.ts";
export const LooseSchema = z.custom<z.input<typeof LeafSchema> | z.input<typeof DogSchema>>().transform((data, ctx) => { const tag = typeof data === "object" && data !== null && Object.hasOwn(data, "kind") ? (data as Record<string, unknown>)["kind"] : undefined; const result = tag === "leaf" ? LeafSchema.safeParse(data) : tag === "dog" ? DogSchema.safeParse(data) : undefined; if (result === undefined) { ctx.addIssue({ code: z.ZodIssueCode.invalid_union_discriminator, options: ["leaf", "dog"], path: ["kind"] }); return z.NEVER; } if (!result.success) { for (const issue of result.error.issues) ctx.addIssue(issue); return z.NEVER; } return result.data; });
