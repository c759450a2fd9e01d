export { Client } from "./client.ts";
export type { ClientOptions } from "./client.ts";
export { ApiError, ApiResponseValidationError, MissingBaseUrlError } from "./errors.ts";
export { ApiKeyAuth, BasicAuth, BearerAuth } from "./auth.ts";
export type { Auth } from "./auth.ts";
export * from "./models/index.ts";
