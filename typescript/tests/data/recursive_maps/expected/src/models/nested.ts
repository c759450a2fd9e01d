export type Nested = Array<{ [key: string]: Nested }> | { [key: string]: { [key: string]: Nested } } | [{ [key: string]: Nested }] | number;
