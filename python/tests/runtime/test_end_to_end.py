"""A generated client against a real HTTP server on 127.0.0.1."""

import json
import time
from collections.abc import Iterator
from http.server import BaseHTTPRequestHandler

import httpx
import pytest

from local_server import serving

from runtime_client import ApiError, BearerAuth, Client, Pet


class PetServer(BaseHTTPRequestHandler):
    pets: dict[str, dict] = {}
    seen: list[tuple[str, str, dict[str, str]]] = []

    def log_message(self, format: str, *args: object) -> None:  # quiet
        pass

    def reply(self, status: int, body: object | None) -> None:
        data = b"" if body is None else json.dumps(body).encode()
        self.send_response(status)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def record(self) -> None:
        self.seen.append((self.command, self.path, dict(self.headers)))

    def do_GET(self) -> None:
        self.record()
        if self.path == "/v1/pets/flaky" and len(self.seen) == 1:
            self.send_response(503)
            self.send_header("Retry-After", "0")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/v1/pets/slow":
            time.sleep(0.5)
            self.reply(200, {"id": "slow", "name": "Snail"})
        elif self.path.startswith("/v1/pets/"):
            pet = self.pets.get(self.path.removeprefix("/v1/pets/"))
            self.reply(200, pet) if pet else self.reply(404, {"detail": "no such pet"})
        elif self.path.startswith("/v1/pets"):
            self.reply(200, list(self.pets.values()))
        else:
            self.reply(404, None)

    def do_POST(self) -> None:
        self.record()
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        self.pets[body["id"]] = body
        self.reply(201, body)

    def do_DELETE(self) -> None:
        self.record()
        self.pets.pop(self.path.removeprefix("/v1/pets/"), None)
        self.reply(204, None)


@pytest.fixture
def server() -> Iterator[str]:
    PetServer.pets = {}
    PetServer.seen = []
    with serving(PetServer, "/v1/") as url:
        yield url


def test_generated_client_talks_to_a_real_server(run, server: str) -> None:
    async def go() -> None:
        async with Client(base_url=server, auth=BearerAuth("tok"), timeout=5.0) as c:
            created = await c.pets.create_pet(Pet(id="7", name="Rex", tag="good"))
            assert created == Pet(id="7", name="Rex", tag="good")
            assert await c.pets.get_pet("7") == created
            listed = await c.pets.list_pets(limit=10, vaccinated=False)
            assert listed == [created]
            assert await c.pets.delete_pet("7") is None
            with pytest.raises(ApiError) as caught:
                await c.pets.get_pet("7")
            assert caught.value.status == 404
            assert caught.value.body == {"detail": "no such pet"}

    run(go())
    methods = [(method, path) for method, path, _ in PetServer.seen]
    assert methods == [
        ("POST", "/v1/pets"),
        ("GET", "/v1/pets/7"),
        ("GET", "/v1/pets?limit=10&vaccinated=false"),
        ("DELETE", "/v1/pets/7"),
        ("GET", "/v1/pets/7"),
    ]
    assert all(headers["Authorization"] == "Bearer tok" for _, _, headers in PetServer.seen)


def test_a_real_server_error_is_retried(run, server: str) -> None:
    PetServer.pets["flaky"] = {"id": "flaky", "name": "Rex"}

    async def go() -> Pet:
        async with Client(base_url=server, retries=1, timeout=5.0) as c:
            return await c.pets.get_pet("flaky")

    assert run(go()) == Pet(id="flaky", name="Rex")
    assert [path for _, path, _ in PetServer.seen] == ["/v1/pets/flaky", "/v1/pets/flaky"]


def test_the_timeout_reaches_the_http_client(run, server: str) -> None:
    async def fetch(timeout: float) -> Pet:
        async with Client(base_url=server, timeout=timeout) as c:
            return await c.pets.get_pet("slow")

    with pytest.raises(httpx.ReadTimeout):
        run(fetch(0.1))
    assert run(fetch(5.0)) == Pet(id="slow", name="Snail")
