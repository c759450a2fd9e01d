"""An HTTP server on 127.0.0.1 for the tests that send generated clients'
requests over a real socket."""

import threading
from collections.abc import Iterator
from contextlib import contextmanager
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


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
