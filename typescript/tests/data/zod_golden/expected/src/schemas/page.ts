import { z } from "zod";

export const PageSchema = <Item extends z.ZodTypeAny>(item: Item) =>
  z.object({ items: z.array(item).optional(), next: z.string().nullable().optional() });
