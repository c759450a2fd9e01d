"""Defaults of members (python/tests/data/defaults_package/spec.yaml),
through a client talking to a server on 127.0.0.1: a member typed by an enum
left out of a response, or out of a model the caller builds, holds its enum's
member, and a default the enum does not list is no default; nor is a default
any other member's type cannot hold.  Extra members typed by
additionalProperties decode to their type."""

import asyncio
import json
from collections.abc import Iterator
from datetime import date, datetime, timezone
from enum import Enum
from typing import Any
from uuid import UUID

import pytest
from pydantic import ValidationError

from local_server import JsonServer, serving

from defaults_client import (
    Client,
    Conference,
    Counters,
    Format,
    Label,
    LabelRequest,
    Layout,
    Poll,
    Priority,
    Validation,
)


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


def get_conference(base_url: str, answer: Any) -> Conference:
    Server.answer = answer

    async def go() -> Conference:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.get_conference("c1")

    return asyncio.run(go())


# Members whose document default their type cannot hold: absent, they are None.
NO_DEFAULT = [
    "deaf",  # boolean, "false"
    "muted",  # boolean, ""
    "verified",  # boolean, "Verification email sent"
    "size",  # integer, "current"
    "blank",  # integer, ""
    "price",  # number, "1"
    "code",  # string, 0
    "pin",  # string, 123456789
    "label",  # string, false
    "options",  # object, ""
    "started",  # date-time, "<function datetime.now at ...>"
    "updated",  # date-time, a date-time text
    "day",  # date, a date text
    "key",  # uuid, a UUID text
    "half",  # integer, 2.5
    "flag_or_count",  # boolean or a named integer, "many"
    "maybe_flag",  # boolean or null, "yes"
    "level_or_count",  # an enum that does not list it, or an integer
    "maybe_count",  # integer or null, null
]

# Members whose default their type holds: the value, and its Python type.
KEPT = [
    ("pages", 2, int),  # integer, 2.0
    ("ratio", 2, int),  # number, 2 (an int is a float's value)
    ("scale", 0.5, float),
    ("enabled", True, bool),
    ("title", "untitled", str),
    ("count", 10, int),
    ("email", "nobody@example.com", str),
    ("word_or_count", "many", str),  # the string member takes it
    ("whole_or_flag", 3, int),  # 3.0, taken by the integer member
    ("flag_or_named", 7, int),  # taken by the named integer
    ("maybe_title", "none yet", str),
    ("level_or_size", "high", str),  # listed by the enum member
    ("anything", "false", str),  # an untyped member takes any value
]


def check_conference_defaults(conference: Conference) -> None:
    for member in NO_DEFAULT:
        assert getattr(conference, member) is None, member
    for member, value, kind in KEPT:
        held = getattr(conference, member)
        assert type(held) is kind and held == value, member


def test_defaults_the_types_cannot_hold_are_none_when_absent(base_url: str) -> None:
    conference = get_conference(base_url, {})
    check_conference_defaults(conference)
    check_conference_defaults(Conference())
    check_conference_defaults(Conference.model_validate({}))
    # Serialising warns of no value of another type (an error under -W error).
    dumped = json.loads(conference.model_dump_json())
    assert {m: dumped[m] for m in NO_DEFAULT} == dict.fromkeys(NO_DEFAULT)
    assert {m: dumped[m] for m, _, _ in KEPT} == {m: v for m, v, _ in KEPT}
    assert dumped["ratio"] == 2.0 and dumped["pages"] == 2


def test_values_sent_decode_to_their_types(base_url: str) -> None:
    answer = {
        "deaf": False,
        "size": 3,
        "code": "0",
        "started": "2024-02-29T12:00:00Z",
        "day": "2024-02-29",
        "key": "3fa85f64-5717-4562-b3fc-2c963f66afa6",
        "flag_or_count": 4,
        "pages": 5,
    }
    conference = get_conference(base_url, answer)
    assert conference.deaf is False and conference.size == 3 and conference.code == "0"
    assert conference.started == datetime(2024, 2, 29, 12, tzinfo=timezone.utc)
    assert conference.day == date(2024, 2, 29)
    assert conference.key == UUID("3fa85f64-5717-4562-b3fc-2c963f66afa6")
    assert (conference.flag_or_count, conference.pages, conference.count) == (4, 5, 10)
    with pytest.raises(ValidationError):
        get_conference(base_url, {"size": "current"})


def test_a_model_built_without_them_sends_nothing(base_url: str) -> None:
    async def go() -> Conference:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.create_conference(Conference(title="t"))

    stored = asyncio.run(go())
    assert Server.received == [{"title": "t"}]
    assert stored.title == "t" and stored.deaf is None and stored.count == 10


def test_a_required_member_whose_default_is_left_out_stays_required(base_url: str) -> None:
    Server.answer = {"open": False}

    async def go() -> Poll:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.get_poll("p1")

    poll = asyncio.run(go())
    assert (poll.open, poll.votes) == (False, 0)
    with pytest.raises(ValidationError):
        Poll.model_validate({})


def test_extra_members_decode_to_their_type(base_url: str) -> None:
    async def go(body: Counters) -> Counters:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await c.default.count_words(body)

    stored = asyncio.run(go(Counters.model_validate({"total": 2, "apples": "3", "pears": 4})))
    assert Server.received == [{"total": 2, "apples": 3, "pears": 4}]
    assert stored.total == 2
    assert stored.model_extra == {"apples": 3, "pears": 4}
    assert all(type(v) is int for v in stored.__pydantic_extra__.values())
    with pytest.raises(ValidationError):
        Counters.model_validate({"apples": "many"})
