export type Status = "available" | "on \"hold\"" | "sold";
