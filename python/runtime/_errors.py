from __future__ import annotations

from typing import Generic, TypeVar

import httpx

_Body = TypeVar("_Body")


class ApiError(Exception, Generic[_Body]):
    """Raised when the API returns a >= 400 response."""

    def __init__(
        self,
        status: int,
        body: _Body,
        headers: dict[str, str],
        response: httpx.Response,
    ) -> None:
        super().__init__(f"API error {status}")
        self.status = status
        self.body = body
        self.headers = headers
        self.response = response


class MissingBaseUrlError(ValueError):
    """Raised when a client is constructed with no base URL to send requests to."""

    def __init__(self) -> None:
        super().__init__(
            "no base URL configured: the spec declares no servers entry, "
            "so pass base_url= to the Client constructor"
        )
