export type EmptyEnum = never;
