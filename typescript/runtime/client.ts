import { ApiError, ApiResponseValidationError, MissingBaseUrlError } from "./errors.ts";
import type { Auth } from "./auth.ts";
// @insert api-imports

const DEFAULT_BASE_URL = "";

export const IDEMPOTENT_METHODS = ["GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"];

const MAX_RETRY_DELAY_MS = 30000;

export interface ClientOptions {
  baseUrl?: string;
  auth?: Auth;
  fetch?: typeof globalThis.fetch;
  defaultHeaders?: Record<string, string>;
  timeoutMs?: number;
  retries?: number;
  /** Methods safe to replay. Add "POST" or "PATCH" only if the API is idempotent for them. */
  retryMethods?: readonly string[];
  retryBackoffMs?: number;
}

export interface RequestOptions {
  query?: Record<string, unknown>;
  headers?: Record<string, unknown>;
  body?: unknown;
}

export class Client {
  private readonly baseUrl: string;
  private readonly auth?: Auth;
  private readonly fetchImpl: typeof globalThis.fetch;
  private readonly defaultHeaders: Record<string, string>;
  private readonly timeoutMs: number;
  private readonly retries: number;
  private readonly retryMethods: ReadonlySet<string>;
  private readonly retryBackoffMs: number;
  // @insert api-fields

  constructor(options: ClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? DEFAULT_BASE_URL).replace(/\/$/, "");
    if (this.baseUrl === "") {
      throw new MissingBaseUrlError();
    }
    this.auth = options.auth;
    this.fetchImpl = options.fetch ?? globalThis.fetch;
    this.defaultHeaders = options.defaultHeaders ?? {};
    this.timeoutMs = options.timeoutMs ?? 30000;
    this.retries = options.retries ?? 0;
    this.retryMethods = new Set((options.retryMethods ?? IDEMPOTENT_METHODS).map((m) => m.toUpperCase()));
    this.retryBackoffMs = options.retryBackoffMs ?? 100;
    // @insert api-assignments
  }

  async _request<T>(method: string, path: string, options: RequestOptions = {}): Promise<T> {
    const headers: Record<string, string> = { ...this.defaultHeaders };
    for (const [name, value] of Object.entries(options.headers ?? {})) {
      if (value !== undefined && value !== null) {
        // Defined, not assigned: assigning a header named "__proto__" would
        // set the record's prototype instead.
        Object.defineProperty(headers, name, {
          value: simpleStyle(value, (text) => text),
          enumerable: true,
          writable: true,
          configurable: true,
        });
      }
    }
    const pairs: [string, string][] = [];
    for (const [name, value] of Object.entries(options.query ?? {})) {
      appendQueryPairs(pairs, name, value);
    }
    // Authentication sees the query as one text per name and may add to it
    // or change it; what it changes replaces every pair of that name.
    const query: Record<string, string> = Object.fromEntries(pairs);
    const before = { ...query };
    this.auth?.apply(headers, query);

    const params = new URLSearchParams();
    for (const [name, value] of pairs) {
      params.append(name, value);
    }
    for (const name of Object.keys(before)) {
      if (!Object.hasOwn(query, name)) {
        params.delete(name);
      }
    }
    for (const [name, value] of Object.entries(query)) {
      if (before[name] !== value) {
        params.set(name, value);
      }
    }
    // The query the path writes goes first, as written (the URL's
    // searchParams would write it anew), then the parameters.
    const url = new URL(this.baseUrl + path);
    const added = params.toString();
    if (added !== "") {
      url.search = url.search === "" ? added : `${url.search.slice(1)}&${added}`;
    }

    const init: RequestInit = { method, headers };
    if (options.body !== undefined) {
      headers["Content-Type"] = "application/json";
      init.body = JSON.stringify(options.body);
    }
    // fetch reads a record of headers into an object of its own, where a
    // "__proto__" entry is lost: such headers go as a list of pairs.
    if (Object.hasOwn(headers, "__proto__")) {
      init.headers = Object.entries(headers);
    }

    // Called as a plain function, never as a method of the client: a
    // browser's fetch throws "Illegal invocation" when `this` is another
    // object.
    const fetchImpl = this.fetchImpl;
    let attempt = 0;
    let delayMs = 0;
    for (;;) {
      if (delayMs > 0) {
        await sleep(delayMs);
      }
      // One timer per attempt.  It is cleared only after the body has been
      // read, so the timeout covers the whole attempt, reading included.
      const controller = new AbortController();
      const timer = setTimeout(() => controller.abort(), this.timeoutMs);
      try {
        let response: Response;
        try {
          response = await fetchImpl(url, { ...init, signal: controller.signal });
        } catch (error) {
          if (!this.shouldRetry(method, undefined, attempt)) {
            throw error;
          }
          delayMs = backoffMs(this.retryBackoffMs, attempt);
          attempt += 1;
          continue;
        }
        if (this.shouldRetry(method, response.status, attempt)) {
          // An unread body keeps its socket open in Node: release it before
          // the next attempt.
          await response.body?.cancel();
          delayMs = retryDelayMs(response, this.retryBackoffMs, attempt);
          attempt += 1;
          continue;
        }
        if (response.status >= 400) {
          const body = await safeJson(response);
          throw new ApiError(response.status, body, headersToObject(response.headers), response);
        }
        return (await safeJson(response)) as T;
      } finally {
        // Only now: the body has been read (or the attempt abandoned).
        clearTimeout(timer);
      }
    }
  }

  /**
   * Whether a failed attempt is tried again (status undefined: no response
   * arrived).  429 says the server did not act on the request, so it is
   * retried whatever the method.  Other answers below 500 would only repeat
   * themselves.  A 5xx answer or a failed transfer may come after the server
   * acted, so only methods that are safe to replay are retried.
   */
  private shouldRetry(method: string, status: number | undefined, attempt: number): boolean {
    if (attempt >= this.retries) {
      return false;
    }
    if (status === 429) {
      return true;
    }
    if (status !== undefined && status < 500) {
      return false;
    }
    return this.retryMethods.has(method.toUpperCase());
  }
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => {
    setTimeout(resolve, ms);
  });
}

/**
 * Full-jitter exponential backoff: a delay drawn evenly from zero up to the
 * base doubled per attempt, capped, so that many clients retrying at once
 * spread out instead of striking together.
 */
function backoffMs(base: number, attempt: number): number {
  return Math.random() * Math.min(MAX_RETRY_DELAY_MS, base * 2 ** attempt);
}

function retryDelayMs(response: Response, base: number, attempt: number): number {
  const after = retryAfterMs(response.headers.get("Retry-After"));
  if (after === undefined) {
    return backoffMs(base, attempt);
  }
  return Math.min(MAX_RETRY_DELAY_MS, after);
}

// The three forms of an HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT" and "Sun Nov  6 08:49:37 1994" (always in
// GMT).  Date.parse alone reads many other texts, "1.5" among them, as some
// date.
const HTTP_DATE =
  /^[A-Za-z]{3}, \d{2} [A-Za-z]{3} \d{4} \d{2}:\d{2}:\d{2} GMT$|^[A-Za-z]{6,9}, \d{2}-[A-Za-z]{3}-\d{2} \d{2}:\d{2}:\d{2} GMT$/;

const ASCTIME_DATE = /^[A-Za-z]{3} [A-Za-z]{3} [ \d]\d \d{2}:\d{2}:\d{2} \d{4}$/;

function retryAfterMs(value: string | null): number | undefined {
  if (value === null) {
    return undefined;
  }
  const text = value.trim();
  if (/^\d+$/.test(text)) {
    return Number(text) * 1000;
  }
  let when = Number.NaN;
  if (HTTP_DATE.test(text)) {
    when = Date.parse(text);
  } else if (ASCTIME_DATE.test(text)) {
    when = Date.parse(text + " GMT");
  }
  if (Number.isNaN(when)) {
    return undefined;
  }
  return Math.max(0, when - Date.now());
}

/**
 * The query pairs of one parameter, in the default style of query
 * parameters (form, exploded): nothing for undefined or null; a list sends
 * its name once per element, null elements left out; an object sends each
 * of its members that is neither undefined nor null under the member's own
 * name; anything else is one pair.  A list or object inside a list or an
 * object goes as its JSON text, a Date as its ISO 8601 text.
 */
function appendQueryPairs(pairs: [string, string][], name: string, value: unknown): void {
  if (value === undefined || value === null) {
    return;
  }
  if (Array.isArray(value)) {
    for (const item of value) {
      if (item !== undefined && item !== null) {
        pairs.push([name, nestedQueryText(item)]);
      }
    }
  } else if (typeof value === "object" && !(value instanceof Date)) {
    for (const [member, item] of Object.entries(value)) {
      if (item !== undefined && item !== null) {
        pairs.push([member, nestedQueryText(item)]);
      }
    }
  } else {
    pairs.push([name, scalarText(value)]);
  }
}

/**
 * A path or header value in simple style: a list as its elements, an object
 * as each member's name followed by its value, all joined by ","; members
 * and elements that are undefined or null left out, and a list or object
 * inside one written as its JSON text.  Every name and value is encoded by
 * `encode`.  Anything else is its own text.
 */
function simpleStyle(value: unknown, encode: (text: string) => string): string {
  const parts: string[] = [];
  if (Array.isArray(value)) {
    for (const item of value) {
      if (item !== undefined && item !== null) {
        parts.push(encode(nestedQueryText(item)));
      }
    }
  } else if (typeof value === "object" && value !== null && !(value instanceof Date)) {
    for (const [member, item] of Object.entries(value)) {
      if (item !== undefined && item !== null) {
        parts.push(encode(member), encode(nestedQueryText(item)));
      }
    }
  } else {
    return encode(String(value));
  }
  return parts.join(",");
}

/** A path parameter's value in simple style, each part encoded for the path. */
export function pathValue(value: unknown): string {
  return simpleStyle(value, encodeURIComponent);
}

/**
 * A value in the query a path writes, in simple style, each part
 * percent-encoded but for letters, digits and "-._~": encodeURIComponent
 * leaves "!'()*" too, and the URL then encodes only the "'", so the request
 * would differ from the one other clients of the API send.
 */
export function queryValue(value: unknown): string {
  return simpleStyle(value, (text) =>
    encodeURIComponent(text).replace(/[!'()*]/g, (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`),
  );
}

/**
 * A path segment that holds a parameter, as substituted.  It is refused
 * before anything is sent, whatever type the parameter declares, when it is
 * empty or when any of its pieces may be read as "." or "..": the URL
 * removes a dot segment (and ".." the segment before it), servers that
 * decode before they normalise read %2e as a dot and %2F or %5C as a
 * separator, many cut a segment at ";", and many read an empty segment as
 * none, so the request would go to another path.
 */
export function pathSegment(segment: string, name: string): string {
  const pieces = segment.replace(/%2e/gi, ".").split(/%2f|%5c|;/i);
  if (segment === "" || pieces.includes(".") || pieces.includes("..")) {
    throw new Error(
      `path parameter ${JSON.stringify(name)} makes the path segment ${JSON.stringify(segment)}, ` +
        "which would send the request to another path",
    );
  }
  return segment;
}

function nestedQueryText(value: unknown): string {
  return typeof value === "object" && !(value instanceof Date) ? JSON.stringify(value) : scalarText(value);
}

function scalarText(value: unknown): string {
  return value instanceof Date ? value.toISOString() : String(value);
}

async function safeJson(response: Response): Promise<unknown> {
  const text = await response.text();
  if (text === "") {
    return undefined;
  }
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

function headersToObject(headers: Headers): Record<string, string> {
  const out: Record<string, string> = {};
  headers.forEach((value, name) => {
    out[name] = value;
  });
  return out;
}

export function parseResponse<T>(schema: { parse: (data: unknown) => T }, data: unknown): T {
  try {
    return schema.parse(data);
  } catch (ex) {
    throw new ApiResponseValidationError(ex);
  }
}
