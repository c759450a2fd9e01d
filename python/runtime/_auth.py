from __future__ import annotations

import base64
from dataclasses import dataclass, field


@dataclass
class BearerAuth:
    # Secrets stay out of repr(), so logging a client or its auth never leaks them.
    token: str = field(repr=False)

    def apply(self, headers: dict[str, str], params: dict[str, object]) -> None:
        headers["Authorization"] = f"Bearer {self.token}"


@dataclass
class BasicAuth:
    username: str
    password: str = field(repr=False)

    def apply(self, headers: dict[str, str], params: dict[str, object]) -> None:
        credentials = f"{self.username}:{self.password}".encode("utf-8")
        headers["Authorization"] = "Basic " + base64.b64encode(credentials).decode("ascii")


@dataclass
class ApiKeyAuth:
    key: str = field(repr=False)
    name: str
    location: str = "header"

    def apply(self, headers: dict[str, str], params: dict[str, object]) -> None:
        if self.location == "query":
            params[self.name] = self.key
        elif self.location == "cookie":
            # A cookie is one header: the key joins any cookie the caller already sends.
            cookie = f"{self.name}={self.key}"
            for existing in list(headers):
                if existing.lower() == "cookie":
                    cookie = f"{headers.pop(existing)}; {cookie}"
            headers["Cookie"] = cookie
        else:
            headers[self.name] = self.key
