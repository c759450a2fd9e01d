export type Plain = Record<string, number> | Plain[];
