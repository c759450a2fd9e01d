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
    headers["Authorization"] = "Basic " + btoa(this.username + ":" + this.password);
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
    if (this.location === "query") {
      query[this.name] = this.key;
    } else {
      headers[this.name] = this.key;
    }
  }
}
