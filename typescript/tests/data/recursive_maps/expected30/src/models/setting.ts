export type Setting = { [key: string]: Setting } | null | number;
