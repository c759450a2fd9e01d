import base64
import datetime
import inspect
import uuid

import httpx
import pytest

import runtime_client
from runtime_client import (
    ApiError,
    ApiKeyAuth,
    BasicAuth,
    BearerAuth,
    Client,
    MissingBaseUrlError,
    Pet,
)
from runtime_client import _client as client_module
from runtime_client.models.kind import Kind

from .conftest import Recorder

BASE = "https://pets.example.test/api"


def ok(body: object = None, status: int = 200) -> httpx.Response:
    return httpx.Response(status, json=body if body is not None else {})


def status(code: int, headers: dict[str, str] | None = None):
    return lambda request: httpx.Response(code, headers=headers or {}, text="busy")


def pet(request: httpx.Request) -> httpx.Response:
    return ok({"id": "1", "name": "Rex"})


def client(recorder: Recorder, **kwargs: object) -> Client:
    kwargs.setdefault("base_url", BASE)
    return Client(http_client=recorder.http(), **kwargs)


# Retries: which methods and statuses are sent again, and how often.
@pytest.mark.parametrize(
    ("call", "code", "requests"),
    [
        ("get", 503, 3),  # idempotent: retried on a server error
        ("post", 503, 1),  # may have been committed: never sent twice
        ("get", 429, 3),
        ("post", 429, 3),  # refused before acting: safe for any method
        ("get", 404, 1),  # client errors are final
    ],
)
def test_retries_by_method_and_status(run, call: str, code: int, requests: int) -> None:
    recorder = Recorder(status(code))

    async def go() -> None:
        async with client(recorder, retries=2, retry_backoff=0.0) as c:
            if call == "get":
                await c.pets.get_pet("1")
            else:
                await c.pets.create_pet(Pet(id="1", name="Rex"))

    with pytest.raises(ApiError) as caught:
        run(go())
    assert caught.value.status == code
    assert len(recorder.requests) == requests


def test_retry_succeeds_after_a_server_error(run) -> None:
    recorder = Recorder(status(503), pet)

    async def go() -> Pet:
        async with client(recorder, retries=1, retry_backoff=0.0) as c:
            return await c.pets.get_pet("1")

    assert run(go()) == Pet(id="1", name="Rex")
    assert len(recorder.requests) == 2


def test_no_retries_by_default(run) -> None:
    recorder = Recorder(status(503))

    async def go() -> None:
        async with client(recorder) as c:
            await c.pets.get_pet("1")

    with pytest.raises(ApiError):
        run(go())
    assert len(recorder.requests) == 1


def refuse(request: httpx.Request) -> httpx.Response:
    raise httpx.ConnectError("refused", request=request)


def test_transport_errors_retry_idempotent_methods_only(run) -> None:
    get = Recorder(refuse, pet)

    async def get_pet() -> Pet:
        async with client(get, retries=1, retry_backoff=0.0) as c:
            return await c.pets.get_pet("1")

    assert run(get_pet()).name == "Rex"
    assert len(get.requests) == 2

    post = Recorder(refuse, pet)

    async def create() -> None:
        async with client(post, retries=3, retry_backoff=0.0) as c:
            await c.pets.create_pet(Pet(id="1", name="Rex"))

    with pytest.raises(httpx.ConnectError):
        run(create())
    assert len(post.requests) == 1


def test_retry_methods_are_configurable(run) -> None:
    recorder = Recorder(status(503), pet)

    async def go() -> None:
        async with client(recorder, retries=1, retry_backoff=0.0, retry_methods=["post"]) as c:
            await c.pets.create_pet(Pet(id="1", name="Rex"))

    run(go())
    assert len(recorder.requests) == 2


@pytest.mark.parametrize(
    ("retry_after", "waited"),
    [
        ("3", [3.0]),
        (" 120 ", [30.0]),  # capped
        ("Thu, 01 Jan 2015 00:00:00 GMT", []),  # a date in the past: no wait
        ("1.5", [1.0]),  # not whole seconds: backoff instead
        ("soon", [1.0]),
    ],
)
def test_retry_after(run, sleeps, monkeypatch, retry_after: str, waited: list[float]) -> None:
    # Backoff draws its wait uniformly below the cap; take the cap.
    monkeypatch.setattr(client_module.random, "uniform", lambda low, high: high)
    recorder = Recorder(status(503, {"Retry-After": retry_after}), pet)

    async def go() -> None:
        async with client(recorder, retries=1, retry_backoff=1.0) as c:
            await c.pets.get_pet("1")

    run(go())
    assert sleeps == waited


def test_retry_after_in_the_future(run, sleeps) -> None:
    later = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=20)
    header = later.strftime("%a, %d %b %Y %H:%M:%S GMT")
    recorder = Recorder(status(429, {"Retry-After": header}), pet)

    async def go() -> None:
        async with client(recorder, retries=1) as c:
            await c.pets.get_pet("1")

    run(go())
    assert len(sleeps) == 1 and 15.0 < sleeps[0] <= 20.0


def test_backoff_grows_and_stays_capped(monkeypatch) -> None:
    monkeypatch.setattr(client_module.random, "uniform", lambda low, high: high)
    assert [client_module._backoff(0.5, n) for n in range(3)] == [0.5, 1.0, 2.0]
    assert client_module._backoff(1.0, 10) == 30.0


# Base URL.
@pytest.mark.parametrize(
    ("base_url", "expected"),
    [
        (None, "https://api.example.test/v1/pets/7"),  # the spec's server, trailing "/" cut
        ("https://h.example.test/api/", "https://h.example.test/api/pets/7"),
        ("https://h.example.test/api///", "https://h.example.test/api/pets/7"),
    ],
)
def test_base_url_and_trailing_slashes(run, base_url, expected: str) -> None:
    recorder = Recorder(pet)

    async def go() -> None:
        async with Client(base_url=base_url, http_client=recorder.http()) as c:
            await c.pets.get_pet("7")

    run(go())
    assert str(recorder.requests[0].url) == expected


def test_missing_base_url(monkeypatch) -> None:
    with pytest.raises(MissingBaseUrlError, match="pass base_url="):
        Client(base_url="/")
    monkeypatch.setattr(client_module, "DEFAULT_BASE_URL", "")
    with pytest.raises(MissingBaseUrlError):
        Client()
    assert isinstance(MissingBaseUrlError(), ValueError)


# Authentication.
@pytest.mark.parametrize(
    ("auth", "header", "value", "query"),
    [
        (BearerAuth("t0ken"), "authorization", "Bearer t0ken", ""),
        (
            BasicAuth("ann", "pässword"),
            "authorization",
            "Basic " + base64.b64encode("ann:pässword".encode()).decode(),
            "",
        ),
        (ApiKeyAuth("k3y", "X-Api-Key"), "x-api-key", "k3y", ""),
        (ApiKeyAuth("k3y", "api_key", "query"), None, None, "api_key=k3y"),
        (ApiKeyAuth("k3y", "session", "cookie"), "cookie", "session=k3y", ""),
    ],
)
def test_auth(run, auth, header, value, query: str) -> None:
    recorder = Recorder(pet)

    async def go() -> None:
        async with client(recorder, auth=auth) as c:
            await c.pets.get_pet("1")

    run(go())
    request = recorder.requests[0]
    if header is not None:
        assert request.headers[header] == value
    assert request.url.query.decode() == query


def test_cookie_key_joins_the_callers_cookies(run) -> None:
    recorder = Recorder(pet)

    async def go() -> None:
        auth = ApiKeyAuth("k3y", "session", "cookie")
        async with client(recorder, auth=auth, default_headers={"Cookie": "theme=dark"}) as c:
            await c.pets.get_pet("1")

    run(go())
    assert recorder.requests[0].headers["cookie"] == "theme=dark; session=k3y"


def test_auth_repr_hides_secrets() -> None:
    for auth, secret in [
        (BearerAuth("s3cret-token"), "s3cret-token"),
        (BasicAuth("ann", "s3cret-pw"), "s3cret-pw"),
        (ApiKeyAuth("s3cret-key", "X-Api-Key"), "s3cret-key"),
    ]:
        assert secret not in repr(auth)
        assert secret not in str(auth)
    assert "ann" in repr(BasicAuth("ann", "pw"))


# Errors.
def test_api_error_fields(run) -> None:
    recorder = Recorder(
        lambda r: httpx.Response(404, json={"detail": "no pet"}, headers={"X-Trace": "abc"}),
        lambda r: httpx.Response(500, text="<html>oops</html>"),
    )

    async def go() -> list[ApiError]:
        errors = []
        async with client(recorder) as c:
            for _ in range(2):
                try:
                    await c.pets.get_pet("1")
                except ApiError as error:
                    errors.append(error)
        return errors

    json_error, text_error = run(go())
    assert json_error.status == 404
    assert json_error.body == {"detail": "no pet"}
    assert json_error.headers["x-trace"] == "abc"
    assert json_error.response.status_code == 404
    assert str(json_error) == "API error 404"
    assert text_error.body == "<html>oops</html>"


# Closing.
def test_async_with_closes_only_its_own_http_client(run) -> None:
    async def own() -> Client:
        async with Client(base_url=BASE) as c:
            pass
        return c

    assert run(own())._http.is_closed

    recorder = Recorder(pet)
    passed = recorder.http()

    async def borrowed() -> None:
        async with Client(base_url=BASE, http_client=passed):
            pass

    run(borrowed())
    assert not passed.is_closed


# Request values.
def test_query_and_header_values_are_sent_as_text(run) -> None:
    recorder = Recorder(lambda r: ok([]))
    request_id = uuid.UUID("12345678-1234-5678-1234-567812345678")
    since = datetime.datetime(2024, 5, 1, 12, 30, tzinfo=datetime.timezone.utc)

    async def go() -> None:
        async with client(recorder) as c:
            await c.pets.list_pets(
                limit=5,
                tags=["a", "b"],
                vaccinated=True,
                since=since,
                kind=Kind.DOG,
                x_request_id=request_id,
                x_dry_run=False,
            )
            await c.pets.list_pets(x_dry_run=None)

    run(go())
    first, second = recorder.requests
    assert first.url.params.multi_items() == [
        ("limit", "5"),
        ("tags", "a"),
        ("tags", "b"),
        ("vaccinated", "true"),
        ("since", "2024-05-01T12:30:00Z"),
        ("kind", "dog"),
    ]
    assert first.headers["x-request-id"] == "12345678-1234-5678-1234-567812345678"
    assert first.headers["x-dry-run"] == "false"
    assert second.url.query == b""
    assert "x-dry-run" not in second.headers and "x-request-id" not in second.headers


def test_path_values_are_sent_as_text(run) -> None:
    recorder = Recorder(lambda r: httpx.Response(204))
    at = datetime.datetime(2024, 5, 1, 12, 30, tzinfo=datetime.timezone.utc)

    async def go() -> None:
        async with client(recorder) as c:
            await c.flags.get_flag(True, at, Kind.CAT, [1, 2])

    run(go())
    # A list in simple style: its elements joined by a literal comma.
    assert recorder.requests[0].url.raw_path == b"/api/flags/true/2024-05-01T12%3A30%3A00Z/cat/1,2"


def test_body_and_response_decoding(run) -> None:
    recorder = Recorder(lambda r: httpx.Response(201, content=r.content))

    async def go() -> Pet:
        async with client(recorder) as c:
            return await c.pets.create_pet(Pet(id="9", name="Fido"))

    created = run(go())
    assert created == Pet(id="9", name="Fido")
    assert recorder.requests[0].method == "POST"
    assert recorder.requests[0].headers["content-type"] == "application/json"


# A body whose type admits null is sent as null when it is None; a
# Content-Type the call or the HTTP client already has wins, as it does over
# httpx's own for json=; without null_body, None is no body at all.
@pytest.mark.parametrize(
    ("defaults", "shared", "json_body", "null_body", "content", "content_types"),
    [
        ({}, {}, None, True, b"null", ["application/json"]),
        ({"CONTENT-TYPE": "application/merge-patch+json"}, {}, None, True, b"null", ["application/merge-patch+json"]),
        ({}, {"content-Type": "application/merge-patch+json"}, None, True, b"null", ["application/merge-patch+json"]),
        ({}, {}, {"a": 1}, True, b'{"a":1}', ["application/json"]),
        ({}, {}, None, False, b"", []),
    ],
)
def test_null_body(run, defaults, shared, json_body, null_body: bool, content: bytes, content_types: list[str]) -> None:
    recorder = Recorder(lambda r: httpx.Response(204))

    async def go() -> None:
        http = httpx.AsyncClient(transport=httpx.MockTransport(recorder), headers=shared)
        async with Client(base_url=BASE, http_client=http, default_headers=defaults) as c:
            await c._request("PUT", "/x", json_body=json_body, null_body=null_body)

    run(go())
    (request,) = recorder.requests
    assert request.content == content
    assert request.headers.get_list("content-type") == content_types


def test_delete_without_response_schema_returns_none(run) -> None:
    recorder = Recorder(lambda r: httpx.Response(204))

    async def go() -> None:
        async with client(recorder) as c:
            return await c.pets.delete_pet("a b/c")

    assert run(go()) is None
    assert recorder.requests[0].url.raw_path == b"/api/pets/a%20b%2Fc"


# Names taken from the spec.
def test_spec_names_become_valid_python(run) -> None:
    from runtime_client.api.import_ import ImportApi

    names = list(inspect.signature(ImportApi.odd_names).parameters)
    assert names == ["self", "from_", "str2", "self2", "class_", "param_2fa", "a_b", "a_b2", "quote2"]
    recorder = Recorder(lambda r: ok({"k": "v"}))

    async def go() -> dict[str, str]:
        async with client(recorder) as c:
            return await c.import_.odd_names("f/", 3, self2="s", a_b="q", a_b2="h", quote2="x")

    assert run(go()) == {"k": "v"}
    request = recorder.requests[0]
    # Braces that name no parameter, quotes and backslashes stay as written.
    assert request.url.path == '/api/odd/f//3/{x}"{y}\\z'
    assert request.url.params.multi_items() == [("self", "s"), ("a-b", "q")]
    assert request.headers["a_b"] == "h"
    assert request.headers['quote"\\'] == "x"


def test_tags_that_differ_in_case_share_one_api_class() -> None:
    from runtime_client.api.pets import PetsApi

    assert {"list_pets", "create_pet", "get_pet", "delete_pet"} <= set(vars(PetsApi))
    assert client_module.Client.pets.fget is not None


def test_docstring_keeps_the_summary_text() -> None:
    from runtime_client.api.pets import PetsApi

    doc = PetsApi.list_pets.__doc__
    assert doc.startswith('List pets """ with a \\ backslash.\n')
    assert "@generated by quillmere" in doc


def test_runtime_names_win_at_the_package_root() -> None:
    # A schema named Client gets a class name of its own.
    from runtime_client.models import ClientModel

    assert runtime_client.Client is client_module.Client
    assert runtime_client.ClientModel is ClientModel
    assert "Client" in runtime_client.__all__
    for name in runtime_client.__all__:
        assert hasattr(runtime_client, name)


def test_pyproject_reads_back_and_pip_accepts_it() -> None:
    import os
    import tomllib

    from pip._vendor.packaging.requirements import Requirement
    from pip._vendor.packaging.utils import canonicalize_name
    from pip._vendor.packaging.version import Version

    root = os.path.dirname(os.path.dirname(runtime_client.__file__))
    with open(os.path.join(root, "pyproject.toml"), "rb") as f:
        project = tomllib.load(f)["project"]
    assert canonicalize_name(project["name"]) == "runtime-client"
    assert str(Version(project["version"])) == "1.0b0"
    # The title's double quotes become apostrophes; its backslash stays.
    assert project["description"] == "Pet 'Store' \\ runtime client, generated by quillmere."
    assert [Requirement(r).name for r in project["dependencies"]] == ["httpx", "pydantic"]
