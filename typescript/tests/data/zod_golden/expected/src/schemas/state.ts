import { z } from "zod";

export const StateSchema = z.enum(["on", "off"]).nullable();
