export type Tree = { [key: string]: Tree };
