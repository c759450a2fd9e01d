export type Tree = { [key: string]: Tree } | null;
