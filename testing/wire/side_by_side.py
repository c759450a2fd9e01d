"""Runs the calls of calls.json through both generated clients against one
HTTP server on 127.0.0.1 and compares what arrives; a call the table
refuses must fail in both before anything is sent.

Usage: side_by_side.py <calls.json> <driver.mjs> <compiled TypeScript index.js>
with the generated Python package `wire_client` on the path."""

import asyncio
import json
import re
import subprocess
import sys
import typing
from http.server import BaseHTTPRequestHandler
from typing import Any

import pydantic

from local_server import serving

from wire_client import Client
from wire_client.api.wire import WireApi

# Headers each HTTP library sets of its own accord (httpx, and Node's
# fetch); everything else a call sends must be the same in both.
LIBRARY_HEADERS = {"host", "user-agent", "accept-encoding", "accept-language", "connection",
                   "sec-fetch-mode"}

calls_path, driver, index = sys.argv[1:4]
with open(calls_path, encoding="utf-8") as f:
    ROWS = json.load(f)["calls"]
# The calls that reach the server, in order.
CALLS = [row for row in ROWS if "refused" not in row]

received: list[bytes] = []


class Recorder(BaseHTTPRequestHandler):
    def log_message(self, format: str, *args: object) -> None:
        pass

    def handle_one_request(self) -> None:
        self.raw_requestline = self.rfile.readline(65537)
        if not self.raw_requestline or not self.parse_request():
            self.close_connection = True
            return
        # The request line as it arrived, then the call's own header lines
        # as they arrived (name case aside), in a fixed order, then the body.
        lines = [self.raw_requestline.rstrip(b"\r\n")]
        own = sorted((name.lower(), value) for name, value in self.headers.items()
                     if name.lower() not in LIBRARY_HEADERS)
        lines += [f"{name}: {value}".encode("latin-1") for name, value in own]
        length = int(self.headers.get("Content-Length") or 0)
        lines.append(self.rfile.read(length) if length else b"")
        received.append(b"\n".join(lines))
        row = CALLS[(len(received) - 1) % len(CALLS)]
        status = row.get("respond", {}).get("status", 204)
        body = row.get("respond", {}).get("body")
        data = b"" if body is None else json.dumps(body, separators=(",", ":")).encode()
        self.send_response(status)
        if body is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def snake(name: str) -> str:
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", name).replace("-", "_").lower()


def argument(hint: Any, value: Any) -> Any:
    for option in typing.get_args(hint) or (hint,):
        if isinstance(value, dict) and isinstance(option, type) and issubclass(option, pydantic.BaseModel):
            return option.model_validate(value)
    return value


async def python_calls(origin: str) -> int:
    """Makes every call; returns how many refusals went wrong."""
    failures = 0
    async with Client(base_url=origin + "/api", timeout=5.0) as client:
        for row in ROWS:
            method = snake(row["call"])
            hints = typing.get_type_hints(getattr(WireApi, method))
            kwargs = {snake(name): argument(hints[snake(name)], value) for name, value in row["path"].items()}
            for wire, value in {**row.get("query", {}), **row.get("headers", {})}.items():
                kwargs[snake(wire)] = argument(hints[snake(wire)], value)
            if "body" in hints:
                kwargs["body"] = argument(hints["body"], row.get("body"))
            if "refused" not in row:
                await getattr(client.wire, method)(**kwargs)
                continue
            before = len(received)
            try:
                await getattr(client.wire, method)(**kwargs)
                message = None
            except ValueError as error:
                message = str(error)
            if message is None or repr(row["refused"]) not in message or len(received) != before:
                failures += 1
                print(f"{json.dumps(row)}\n  python was not refused naming the parameter: {message!r}")
    return failures


def main() -> int:
    with serving(Recorder) as origin:
        failures = asyncio.run(python_calls(origin))
        # The driver fails when a call the table refuses is not refused.
        subprocess.run(["node", driver, origin, calls_path, index], check=True, timeout=120)
    python, typescript = received[: len(CALLS)], received[len(CALLS):]
    if len(python) != len(CALLS) or len(typescript) != len(CALLS):
        print(f"expected {len(CALLS)} requests from each client, got {len(received)} in all")
        return 1
    for row, p, t in zip(CALLS, python, typescript):
        if p != t:
            failures += 1
            print(f"{json.dumps(row)}\n  python:     {p!r}\n  typescript: {t!r}")
    refused = len(ROWS) - len(CALLS)
    print(f"{len(CALLS)} calls sent the same request from both clients, {refused} refused by both, "
          f"{failures} failures")
    return 1 if failures else 0


sys.exit(main())
