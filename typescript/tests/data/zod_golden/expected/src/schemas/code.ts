import { z } from "zod";

export const CodeSchema = z.union([z.literal(1), z.literal(2)]);
