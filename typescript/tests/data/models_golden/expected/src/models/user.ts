import type { Pet } from "./pet.ts";

export interface User {
  name: string;
  pets?: Pet[];
  [key: string]: string | Pet[] | undefined;
}
