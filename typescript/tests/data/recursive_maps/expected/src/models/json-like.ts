export type JsonLike = { [key: string]: JsonLike } | string;
