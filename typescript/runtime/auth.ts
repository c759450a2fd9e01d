export interface Auth {
  apply(headers: Record<string, string>, query: Record<string, string>): void;
}

export class BearerAuth implements Auth {
  private readonly token: string;

  constructor(token: string) {
    this.token = token;
  }

  apply(headers: Record<string, string>, _query: Record<string, string>): void {
    headers["Authorization"] = `Bearer ${this.token}`;
  }
}

export class BasicAuth implements Auth {
  private readonly username: string;
  private readonly password: string;

  constructor(username: string, password: string) {
    this.username = username;
    this.password = password;
  }

  apply(headers: Record<string, string>, _query: Record<string, string>): void {
    // The credentials go as their UTF-8 bytes.  btoa encodes text of
    // characters up to U+00FF only, one byte each: it is handed the bytes
    // as such characters.
    let bytes = "";
    for (const byte of new TextEncoder().encode(this.username + ":" + this.password)) {
      bytes += String.fromCharCode(byte);
    }
    headers["Authorization"] = "Basic " + btoa(bytes);
  }
}

export class ApiKeyAuth implements Auth {
  private readonly key: string;
  private readonly name: string;
  private readonly location: "header" | "query";

  constructor(key: string, name: string, location: "header" | "query" = "header") {
    this.key = key;
    this.name = name;
    this.location = location;
  }

  apply(headers: Record<string, string>, query: Record<string, string>): void {
    // Defined, not assigned, so that a name like "__proto__" makes an entry.
    const entry = { value: this.key, enumerable: true, writable: true, configurable: true };
    Object.defineProperty(this.location === "query" ? query : headers, this.name, entry);
  }
}
