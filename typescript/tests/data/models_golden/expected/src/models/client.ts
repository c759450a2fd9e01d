export type Client2 = boolean;
