"""Defaults of members typed by enums (python/tests/data/defaults_package/
spec.yaml), through a client talking to a server on 127.0.0.1: a member left
out of a response, or out of a model the caller builds, holds its enum's
member, and a default the enum does not list is no default."""

import asyncio
from collections.abc import Iterator
from enum import Enum
from typing import Any

import pytest
from pydantic import ValidationError

from local_server import JsonServer, serving

from defaults_client import Client, Format, Label, LabelRequest, Layout, Priority, Validation


class Server(JsonServer):
    def answer_post(self, body: Any) -> Any:
        return body  # stored as sent


@pytest.fixture
def base_url() -> Iterator[str]:
    Server.received = []
    with serving(Server) as url:
        yield url


def get_label(base_url: str, answer: Any) -> Label:
    Server.answer = answer

    async def go() -> Label:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.get_label("l1")

    return asyncio.run(go())


def create_label(base_url: str, body: LabelRequest) -> Label:
    async def go() -> Label:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.create_label(body)

    return asyncio.run(go())


# Member, the enum member it holds when absent, and its value on the wire.
DEFAULTS = [
    ("format", Format.PDF, "pdf"),  # allOf of the enum alone
    ("layout", Layout.MEMBER_0, "4x6"),  # the enum with a default beside
    ("priority", Priority.MEMBER_1, 2),  # an integer enum
    ("via_alias", Format.PNG, "png"),  # a component that is the enum
    ("via_all_of", Format.ZPL, "zpl"),  # a component that is an allOf of it
    ("or_null", Format.PDF, "pdf"),  # the enum or null
    ("all_of_or_null", Format.PNG, "png"),  # an allOf of it, or null
    ("via_named_union", Format.ZPL, "zpl"),  # a component that is it or null
    ("validation", Validation.VALIDATE_ONLY, "validate_only"),  # an enum listing null
]


def check_defaults(label: Label) -> None:
    dumped = label.model_dump(mode="json")
    for member, expected, wire in DEFAULTS:
        value = getattr(label, member)
        assert type(value) is type(expected) and value is expected, member
        assert isinstance(value, Enum) and value.value == wire, member
        assert dumped[member] == wire, member
    # A Literal keeps its value; defaults outside the values are none.
    assert label.mode == "slow"
    assert (label.order, label.format_outside, label.layout_outside) == (None, None, None)


def test_members_absent_from_a_response_hold_their_enum_members(base_url: str) -> None:
    check_defaults(get_label(base_url, {"note": "n"}))


def test_a_model_built_without_them_holds_the_same(base_url: str) -> None:
    label = Label(note="n")
    check_defaults(label)
    # Unset members stay off the wire; the server's copy decodes alike.
    stored = create_label(base_url, label)
    assert Server.received == [{"note": "n"}]
    check_defaults(stored)


def test_values_given_are_sent_and_decoded_as_members(base_url: str) -> None:
    label = Label(note="n", format=Format.ZPL, priority=Priority.MEMBER_2, or_null=None, order="modified_date")
    stored = create_label(base_url, label)
    assert Server.received == [{"note": "n", "format": "zpl", "priority": 3, "or_null": None, "order": "modified_date"}]
    assert (stored.format, stored.priority, stored.or_null) == (Format.ZPL, Priority.MEMBER_2, None)
    assert stored.order == "modified_date"


@pytest.mark.parametrize(
    "answer",
    [
        {"note": "n", "order": "created_date"},  # the document's default, outside the values
        {"note": "n", "format_outside": "gif"},
        {"note": "n", "layout_outside": "a4"},
        {"note": "n", "format": "gif"},
        {},  # note is required
    ],
)
def test_values_outside_the_enums_are_refused(base_url: str, answer: Any) -> None:
    with pytest.raises(ValidationError):
        get_label(base_url, answer)
