"""What the generated client puts on the wire: query strings and bodies,
recorded by httpx's mock transport."""

import json

import httpx
import pytest

from runtime_client import Client, Filter, ItemPatch, Owner

from .conftest import Recorder

BASE = "https://wire.example.test"


def sent(run, call) -> list:
    recorder = Recorder(lambda request: httpx.Response(204))

    async def go() -> None:
        async with Client(base_url=BASE, http_client=recorder.http()) as c:
            await call(c)

    run(go())
    return recorder.requests


# One row per call of GET /search: the query string after "?" (empty: no
# "?" at all).  The same table holds for the TypeScript client.
QUERY_TABLE = [
    ({"q": "a b&c"}, "q=a+b%26c"),
    ({"n": 3, "x": 1.5}, "n=3&x=1.5"),
    ({"flag": True}, "flag=true"),
    ({"flag": False}, "flag=false"),
    ({"tags": ["a", "b"]}, "tags=a&tags=b"),
    ({"tags": []}, ""),
    ({"filter": {"a": 1, "b": "z"}}, "a=1&b=z"),
    ({"filter": {"a": 1, "inner": {"x": True}}}, "a=1&inner=%7B%22x%22%3Atrue%7D"),
    ({"filter": {"ids": [1, 2]}}, "ids=%5B1%2C2%5D"),
    ({"filter": {"a": 1, "b": None}}, "a=1"),
    ({"q": "é"}, "q=%C3%A9"),
]


@pytest.mark.parametrize(("arguments", "query"), QUERY_TABLE)
def test_query_string(run, arguments: dict, query: str) -> None:
    (request,) = sent(run, lambda c: c.search.search(**arguments))
    assert request.url.query.decode() == query
    assert str(request.url) == BASE + "/search" + ("?" + query if query else "")


@pytest.mark.parametrize(
    ("arguments", "query"), [(arguments, query) for arguments, query in QUERY_TABLE if "filter" in arguments]
)
def test_query_string_of_a_model(run, arguments: dict, query: str) -> None:
    # The same rows with the object as a model; b=None passed explicitly is
    # set, and still sends nothing.
    model = Filter(**arguments["filter"])
    (request,) = sent(run, lambda c: c.search.search(filter=model))
    assert request.url.query.decode() == query


def test_query_objects_and_lists_in_detail(run) -> None:
    requests = sent(
        run,
        lambda c: c.search.search(
            q="x",
            tags=["a", None, "b"],
            # Property order, not the order the caller named them in.
            filter=Filter(inner={"x": False}, ids=[], a=2, b="ü"),
        ),
    )
    assert requests[0].url.params.multi_items() == [
        ("q", "x"),
        ("tags", "a"),
        ("tags", "b"),
        ("a", "2"),
        ("b", "ü"),
        ("ids", "[]"),
        ("inner", '{"x":false}'),
    ]


def test_query_list_elements_that_are_lists_or_objects_go_as_json(run) -> None:
    async def call(c: Client) -> None:
        await c._request("GET", "/raw", params={"k": [[1, "é"], {"a": None}, Owner(id="o")], "m": {}})

    (request,) = sent(run, call)
    assert request.url.params.multi_items() == [("k", '[1,"é"]'), ("k", '{"a":null}'), ("k", '{"id":"o"}')]
    assert request.url.query.decode() == "k=%5B1%2C%22%C3%A9%22%5D&k=%7B%22a%22%3Anull%7D&k=%7B%22id%22%3A%22o%22%7D"


def test_header_lists_stay_comma_joined(run) -> None:
    async def call(c: Client) -> None:
        await c._request("GET", "/raw", headers={"X-Ids": [1, None, 2]})

    (request,) = sent(run, call)
    assert request.headers["x-ids"] == "1,2"


def body(request) -> object:
    return json.loads(request.content)


@pytest.mark.parametrize(
    ("patch", "expected"),
    [
        (ItemPatch(name="renamed"), {"name": "renamed"}),
        # Set to None on purpose: sent as null.
        (ItemPatch(note=None), {"note": None}),
        # A field with a default that the caller did not set stays unsent.
        (ItemPatch(tags=[]), {"tags": []}),
        (ItemPatch(status="active"), {"status": "active"}),
        # By the wire name, whichever name the caller used.
        (ItemPatch(display_name="Rex"), {"display-name": "Rex"}),
        (ItemPatch.model_validate({"display-name": "Rex"}), {"display-name": "Rex"}),
        # Nested models carry only their own set fields too.
        (ItemPatch(owner=Owner(id="o1")), {"owner": {"id": "o1"}}),
        (ItemPatch(owner=Owner(id="o1", email=None)), {"owner": {"id": "o1", "email": None}}),
        (ItemPatch(), {}),
    ],
)
def test_body_carries_only_what_the_caller_set(run, patch: ItemPatch, expected: dict) -> None:
    (request,) = sent(run, lambda c: c.items.patch_item("i1", patch))
    assert body(request) == expected
    assert request.headers["content-type"] == "application/json"


def test_body_list_of_models(run) -> None:
    items = [ItemPatch(name="a"), ItemPatch(owner=Owner(email="e"))]
    (request,) = sent(run, lambda c: c.items.put_items("i1", items))
    assert body(request) == [{"name": "a"}, {"owner": {"email": "e"}}]


def test_a_model_read_back_sends_what_it_was_read_from(run) -> None:
    read = ItemPatch.model_validate_json(b'{"name": "n", "note": null, "owner": {"id": "o"}}')
    (request,) = sent(run, lambda c: c.items.patch_item("i1", read))
    assert body(request) == {"name": "n", "note": None, "owner": {"id": "o"}}
