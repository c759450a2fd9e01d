"""Tests of the runtime modules, run against a package generated from
python/tests/data/runtime_package/spec.yaml and importable as `runtime_client`
(run.sh generates it and puts it on the path)."""

import asyncio
from collections.abc import Callable

import httpx
import pytest

Handler = Callable[[httpx.Request], httpx.Response]


class Recorder:
    """A mock transport that answers from a list of handlers, one per request
    (the last one repeats), and keeps every request it saw."""

    def __init__(self, *handlers: Handler) -> None:
        self.handlers = list(handlers)
        self.requests: list[httpx.Request] = []

    def __call__(self, request: httpx.Request) -> httpx.Response:
        self.requests.append(request)
        handler = self.handlers[min(len(self.requests), len(self.handlers)) - 1]
        return handler(request)

    def http(self) -> httpx.AsyncClient:
        return httpx.AsyncClient(transport=httpx.MockTransport(self))


@pytest.fixture
def run() -> Callable:
    return asyncio.run


@pytest.fixture
def sleeps(monkeypatch: pytest.MonkeyPatch) -> list[float]:
    """Records the client's waits between attempts instead of sleeping."""
    import runtime_client._client as client_module

    waited: list[float] = []

    async def fake_sleep(delay: float) -> None:
        waited.append(delay)

    monkeypatch.setattr(client_module.asyncio, "sleep", fake_sleep)
    return waited
