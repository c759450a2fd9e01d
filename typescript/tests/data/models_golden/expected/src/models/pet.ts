import type { User } from "./user.ts";

export interface Pet {
  id: number;
  owner?: User;
  tags?: string[];
  "x-rate-limit"?: number;
  nickname?: string | null;
}
