"""An HTTP server on 127.0.0.1 for the tests that send generated clients'
requests over a real socket."""

import json
import threading
from collections.abc import Iterator
from contextlib import contextmanager
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from typing import Any


@contextmanager
def serving(handler: type[BaseHTTPRequestHandler], path: str = "") -> Iterator[str]:
    """Serves `handler` on a free port until the block ends; yields the
    server's origin with `path` after it."""
    httpd = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=httpd.serve_forever, kwargs={"poll_interval": 0.05})
    thread.start()
    try:
        host, port = httpd.server_address[:2]
        yield f"http://{host}:{port}{path}"
    finally:
        httpd.shutdown()
        httpd.server_close()
        thread.join(timeout=5)


class JsonServer(BaseHTTPRequestHandler):
    """Answers every GET and POST with `answer` as JSON, status 200, and
    records each request's target in `paths` and each POST's JSON body in
    `received`.  Each subclass has its own three."""

    answer: Any = None
    paths: list[str] = []
    received: list[Any] = []

    def __init_subclass__(cls, **kwargs: Any) -> None:
        super().__init_subclass__(**kwargs)
        cls.answer, cls.paths, cls.received = None, [], []

    def log_message(self, format: str, *args: object) -> None:  # quiet
        pass

    def answer_post(self, body: Any) -> Any:
        """What a POST of `body` is answered with: `answer`."""
        return type(self).answer

    def reply(self, value: Any) -> None:
        data = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self) -> None:
        type(self).paths.append(self.path)
        self.reply(type(self).answer)

    def do_POST(self) -> None:
        type(self).paths.append(self.path)
        body = json.loads(self.rfile.read(int(self.headers.get("Content-Length", "0"))))
        type(self).received.append(body)
        self.reply(self.answer_post(body))
