"""Components named as the types the models write (python/tests/data/
type_names_package/spec.yaml): the models package keeps those names for the
types, so the recursive models it rebuilds read them right, and a response
that goes through them decodes and encodes back to the same JSON against a
server on 127.0.0.1."""

import asyncio
from collections.abc import Iterator
from datetime import date
from types import ModuleType

import pytest

import type_names_client.models as models
from local_server import JsonServer, serving

from type_names_client import A, B, Client, List
from type_names_client._serde import encode

TYPE_NAMES = ["bool", "bytes", "date", "datetime", "dict", "float", "int", "list", "str", "time", "timedelta", "tuple"]


class Server(JsonServer):
    pass


@pytest.fixture
def base_url() -> Iterator[str]:
    Server.received = []
    with serving(Server) as url:
        yield url


@pytest.mark.parametrize("name", TYPE_NAMES)
def test_no_model_module_hides_a_type_name(name: str) -> None:
    assert not isinstance(vars(models).get(name), ModuleType)


def test_a_response_through_the_recursive_models_round_trips(base_url: str) -> None:
    payload = {
        "c": {"b": {"tree": [3, 1.5, True, {"c": {"b": {"tree": 7}}}]}},
        "list": {"items": ["a"]},
        "date": {"day": "2020-01-02"},
    }
    Server.answer = payload

    async def go() -> A:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.get_node("n1")

    node = asyncio.run(go())
    assert node.c is not None and isinstance(node.c.b, B)
    tree = node.c.b.tree
    assert isinstance(tree, list) and isinstance(tree[3], A)
    assert [type(item) for item in tree[:3]] == [int, float, bool]
    assert node.date is not None and node.date.day == date(2020, 1, 2)
    assert encode(node) == payload


def test_the_api_module_sends_and_decodes_them(base_url: str) -> None:
    Server.answer = {"a": 1}

    async def go() -> dict[str, int]:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.post_list(List(items=["x"]))

    assert asyncio.run(go()) == {"a": 1}
    assert Server.received == [{"items": ["x"]}]
