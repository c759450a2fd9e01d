import asyncio

import httpx
import pytest

from client import Client, MissingBaseUrlError


def _client(seen: list[str]) -> Client:
    def handler(request: httpx.Request) -> httpx.Response:
        seen.append(str(request.url))
        return httpx.Response(200, json={})

    return Client(
        base_url="https://quillmere.test",
        http_client=httpx.AsyncClient(transport=httpx.MockTransport(handler)),
    )


def test_client_exposes_every_tag() -> None:
    async def run() -> None:
        async with _client([]) as client:
            assert client.pets is not None
            assert client.stores is not None

    asyncio.run(run())


def test_client_sends_a_request() -> None:
    seen: list[str] = []

    async def run() -> None:
        async with _client(seen) as client:
            await client._request("GET", "/ping")

    asyncio.run(run())
    assert seen == ["https://quillmere.test/ping"]


def test_client_rejects_a_missing_base_url() -> None:
    with pytest.raises(MissingBaseUrlError):
        Client()
