export class ApiError<Body = unknown> extends Error {
  readonly status: number;
  readonly body: Body;
  readonly headers: Record<string, string>;
  readonly response: Response;

  constructor(status: number, body: Body, headers: Record<string, string>, response: Response) {
    super(`API error ${status}`);
    this.name = "ApiError";
    this.status = status;
    this.body = body;
    this.headers = headers;
    this.response = response;
  }
}

export class ApiResponseValidationError extends Error {
  override readonly cause: unknown;

  constructor(cause: unknown) {
    super("API response failed schema validation");
    this.name = "ApiResponseValidationError";
    this.cause = cause;
  }
}

export class MissingBaseUrlError extends Error {
  constructor() {
    super(
      "no base URL configured: the spec declares no servers entry, so pass baseUrl to the Client constructor",
    );
    this.name = "MissingBaseUrlError";
  }
}
