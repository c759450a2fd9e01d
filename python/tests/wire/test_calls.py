"""The shared table of calls (testing/wire/calls.json, named by
$QUILLMERE_WIRE_CALLS) made through the client generated from its spec,
against a real HTTP server on 127.0.0.1 that records each request as it
arrives: the request target exactly as sent, the method, the headers and
the body."""

import asyncio
import inspect
import json
import os
import re
import typing
from collections.abc import Iterator
from http.server import BaseHTTPRequestHandler
from typing import Any

import pydantic
import pytest

from local_server import serving

from wire_client import Client
from wire_client.api.wire import WireApi

with open(os.environ["QUILLMERE_WIRE_CALLS"], encoding="utf-8") as calls_file:
    CALLS: list[dict[str, Any]] = json.load(calls_file)["calls"]


class Recorder(BaseHTTPRequestHandler):
    """Records every request and answers with `answer`: a status and a body
    (None: no body at all)."""

    seen: list[tuple[str, str, dict[str, str], bytes]] = []
    answer: tuple[int, object] = (204, None)

    def log_message(self, format: str, *args: object) -> None:  # quiet
        pass

    def handle_one_request(self) -> None:
        # Every method alike, without a do_<METHOD> each.
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline or not self.parse_request():
            self.close_connection = True
            return
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.seen.append((self.command, self.path, {k.lower(): v for k, v in self.headers.items()}, body))
        status, body = self.answer
        data = b"" if body is None else json.dumps(body, separators=(",", ":")).encode()
        self.send_response(status)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
        self.wfile.flush()


@pytest.fixture(scope="module")
def origin() -> Iterator[str]:
    with serving(Recorder) as url:
        yield url


def snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).replace("-", "_").lower()


def argument(hint: Any, value: Any) -> Any:
    """An object of the table as the generated model the parameter takes,
    when it takes one; a mapping stays a dict."""
    options = typing.get_args(hint) or (hint,)
    for option in options:
        if isinstance(value, dict) and inspect.isclass(option) and issubclass(option, pydantic.BaseModel):
            return option.model_validate(value)
    return value


def call(origin: str, row: dict[str, Any]) -> Any:
    method = getattr(WireApi, snake(row["call"]))
    hints = typing.get_type_hints(method)
    kwargs = {snake(name): argument(hints[snake(name)], value) for name, value in row["path"].items()}
    for wire, value in {**row.get("query", {}), **row.get("headers", {})}.items():
        kwargs[snake(wire)] = argument(hints[snake(wire)], value)
    # A body left out is None, which the method takes whether or not the
    # body is required.
    if "body" in hints:
        kwargs["body"] = argument(hints["body"], row.get("body"))

    async def go() -> Any:
        async with Client(base_url=origin + "/api", timeout=5.0) as client:
            return await getattr(client.wire, snake(row["call"]))(**kwargs)

    return asyncio.run(go())


def row_id(row: dict[str, Any]) -> str:
    return json.dumps({k: v for k, v in row.items() if k in ("call", "path", "query", "headers", "body", "respond")})


@pytest.mark.parametrize("row", CALLS, ids=row_id)
def test_call(origin: str, row: dict[str, Any]) -> None:
    Recorder.seen = []
    respond = row.get("respond", {"status": 204})
    Recorder.answer = (respond["status"], respond.get("body"))
    if "refused" in row:
        with pytest.raises(ValueError) as refused:
            call(origin, row)
        assert repr(row["refused"]) in str(refused.value)
        assert Recorder.seen == []
        return
    result = call(origin, row)
    if "request" in row:
        expected = row["request"]
        assert result is None
        ((method, target, headers, body),) = Recorder.seen
        assert (method, target) == (expected["method"], "/api" + expected["target"])
        for name, value in expected.get("headers", {}).items():
            assert headers[name] == value
        assert headers.get("content-type") == expected.get("headers", {}).get("content-type")
        assert body == expected.get("body", "").encode()
    else:
        assert len(Recorder.seen) == 1
        if row["result"] is None:
            assert result is None
        else:
            assert isinstance(result, pydantic.BaseModel)
            assert result.model_dump(mode="json", by_alias=True) == row["result"]


def test_every_kind_of_row_is_there() -> None:
    # The table drives the tests above: a table that lost its refusals or
    # its answers would pass them vacuously.
    assert {kind for row in CALLS for kind in ("request", "refused", "respond") if kind in row} == {
        "request",
        "refused",
        "respond",
    }


@pytest.mark.parametrize("status", [200, 204])
def test_an_empty_success_without_a_documented_no_content_response_is_an_error(
    origin: str, status: int
) -> None:
    Recorder.seen = []
    Recorder.answer = (status, None)
    with pytest.raises(pydantic.ValidationError):
        call(origin, {"call": "getJobStrict", "path": {"id": "j1"}})
    assert len(Recorder.seen) == 1


def test_only_a_documented_no_content_response_makes_the_result_optional() -> None:
    assert inspect.signature(WireApi.get_job).return_annotation == "Job | None"
    assert inspect.signature(WireApi.get_job_strict).return_annotation == "Job"
