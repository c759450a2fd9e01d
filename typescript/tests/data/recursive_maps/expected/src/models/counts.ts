export type Counts = Record<string, number> | string;
