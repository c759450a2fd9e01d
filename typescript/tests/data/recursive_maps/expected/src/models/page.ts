export type Page<Item> = Item[] | null;
