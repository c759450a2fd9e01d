"""Nullable objects with members and nullable allOf classes
(python/tests/data/nullable_package/spec.yaml) decode as their models when a
server on 127.0.0.1 answers an object, and as None when it answers null,
wherever the document uses them."""

import asyncio
from collections.abc import Iterator
from typing import Any

import pytest
from pydantic import ValidationError

from local_server import JsonServer, serving

from nullable_client import Client, Holder, Loose, Member, Near, Page, Person


class Server(JsonServer):
    pass


@pytest.fixture
def base_url() -> Iterator[str]:
    with serving(Server, "/v1") as url:
        yield url


def call(base_url: str, operation: str, answer: Any, *args: Any) -> Any:
    Server.answer = answer

    async def go() -> Any:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await getattr(c.default, operation)(*args)

    return asyncio.run(go())


@pytest.mark.parametrize(
    ("operation", "answer", "expected"),
    [
        ("get_near", {"id": "a", "next": {"id": "b", "next": None}}, Near(id="a", next=Near(id="b", next=None))),
        ("get_near", None, None),
        ("get_loose", {"count": 3}, Loose(count=3)),
        ("get_loose", None, None),
        ("get_page", {"items": [{"id": "a"}, None]}, Page[Near | None](items=[Near(id="a"), None])),
        ("get_page", None, None),
        (
            "get_member",
            {"id": "a", "count": 2, "parent": {"id": "b", "parent": None}},
            Member(id="a", count=2, parent=Member(id="b", parent=None)),
        ),
        ("get_member", None, None),
        (
            "get_holder",
            {"near": {"id": "a"}, "loose": {"count": 1}, "nears": [None, {"id": "b"}], "page": {"items": [None]}},
            Holder(near=Near(id="a"), loose=Loose(count=1), nears=[None, Near(id="b")], page=Page[Near | None](items=[None])),
        ),
        (
            "get_holder",
            {"near": None, "loose": None, "nears": [None], "page": None},
            Holder(near=None, loose=None, nears=[None], page=None),
        ),
        (
            "get_holder",
            {"near": None, "member": {"id": "a"}, "members": [None, {"id": "b", "count": 1}]},
            Holder(near=None, member=Member(id="a"), members=[None, Member(id="b", count=1)]),
        ),
        ("get_holder", {"near": None, "member": None}, Holder(near=None, member=None)),
    ],
)
def test_an_object_decodes_as_the_model_and_null_as_none(
    base_url: str, operation: str, answer: Any, expected: Any
) -> None:
    value = call(base_url, operation, answer)
    assert value == expected
    assert type(value) is type(expected)
    if isinstance(value, Holder):
        assert value.near is None or type(value.near) is Near
        assert value.loose is None or type(value.loose) is Loose
        assert value.member is None or type(value.member) is Member
    if isinstance(value, Member):
        assert isinstance(value, Person) and type(value.parent) is Member


@pytest.mark.parametrize(
    ("operation", "answer"),
    [
        ("get_near", {"next": None}),  # id is required
        ("get_near", {"id": 5}),
        ("get_loose", {"count": "many"}),
        ("get_page", {"items": [{"id": 1}]}),
        ("get_holder", {}),  # near is required, though it may be null
        ("get_holder", {"near": {"id": "a"}, "nears": [{}]}),
        ("get_member", {"count": 1}),  # id, from the base, is required
        ("get_member", {"id": "a", "count": "many"}),
        ("get_member", {"id": "a", "parent": {"count": 1}}),
        ("get_holder", {"near": None, "members": [{"id": 5}]}),
    ],
)
def test_a_wrong_object_is_refused(base_url: str, operation: str, answer: Any) -> None:
    with pytest.raises(ValidationError):
        call(base_url, operation, answer)


def test_a_model_is_sent_as_its_members(base_url: str) -> None:
    Server.received = []
    echoed = call(base_url, "post_near", {"id": "b"}, Near(id="a", next=None))
    assert Server.received == [{"id": "a", "next": None}]
    assert echoed == Near(id="b")


def test_an_allof_model_is_sent_as_its_members(base_url: str) -> None:
    Server.received = []
    echoed = call(base_url, "post_member", None, Member(id="a", count=1, parent=None))
    assert Server.received == [{"id": "a", "count": 1, "parent": None}]
    assert echoed is None
