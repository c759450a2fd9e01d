export type Box = { items?: { [key: string]: Box } } | null;
