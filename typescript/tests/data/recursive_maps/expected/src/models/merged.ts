export type Merged = { [key: string]: Merged } & { name?: string };
