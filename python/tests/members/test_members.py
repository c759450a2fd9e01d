"""Members declared without `type: object` (testing/members/spec.yaml) are
kept when a response is decoded from a server on 127.0.0.1, and a missing
required one is refused; members redeclared beside `allOf` keep what every
part says of them."""

import asyncio
from collections.abc import Iterator
from typing import Any

import pytest
from pydantic import ValidationError

from local_server import JsonServer, serving

from members_client import Cat, Client, FileFull, Inner, Thing, UserFull


class Server(JsonServer):
    pass


@pytest.fixture
def base_url() -> Iterator[str]:
    with serving(Server, "/v1") as url:
        yield url


def fetch(base_url: str, operation: str, answer: Any, argument: Any = "x") -> Any:
    Server.answer = answer

    async def go() -> Any:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await getattr(c.default, operation)(argument)

    return asyncio.run(go())


def test_members_are_kept_on_decode(base_url: str) -> None:
    thing = fetch(base_url, "get_thing", {"a": "text", "inner": {"n": 3}})
    assert thing == Thing(a="text", inner=Inner(n=3))
    assert thing.inner is not None and thing.inner.n == 3

    payload = {"id": "f1", "type": "file", "name": "a.txt", "size": 12, "sha1": "85c2"}
    file = fetch(base_url, "get_file", payload)
    assert isinstance(file, FileFull)
    assert (file.id, file.type, file.name, file.size, file.sha1) == ("f1", "file", "a.txt", 12, "85c2")
    assert file.model_dump(mode="json", exclude_unset=True) == payload

    user = fetch(base_url, "get_user", {"id": "u1", "login": "ada", "admin": True})
    assert isinstance(user, UserFull)
    assert (user.id, user.login, user.admin) == ("u1", "ada", True)


@pytest.mark.parametrize(
    ("operation", "answer"),
    [
        ("get_thing", {"inner": {"n": 3}}),  # a
        ("get_thing", {"a": "text", "inner": {}}),  # inner.n
        ("get_file", {"id": "f1", "type": "file", "size": 12}),  # name
        ("get_file", {"type": "file", "name": "a.txt"}),  # the base's id
        ("get_user", {"id": "u1", "admin": True}),  # login
        ("get_user", {"id": "u1", "login": 7}),  # login of the wrong type
        ("get_cat", {"kind": "cat"}),  # the base's name
        ("get_cat", {"name": "Tom"}),  # the base's kind
        ("get_cat", {"kind": "cat", "name": 5}),  # the base's type of name
        ("get_cat", {"kind": "dog", "name": "Tom"}),  # kind narrowed beside allOf
    ],
)
def test_a_missing_or_wrong_member_is_refused(base_url: str, operation: str, answer: Any) -> None:
    with pytest.raises(ValidationError):
        fetch(base_url, operation, answer)


def test_members_redeclared_beside_all_of_keep_what_the_base_says(base_url: str) -> None:
    cat = fetch(base_url, "get_cat", {"kind": "cat", "name": "Tom"})
    assert type(cat) is Cat and (cat.kind, cat.name) == ("cat", "Tom")
    for members in [{}, {"kind": "cat"}, {"kind": "dog", "name": "Tom"}]:
        with pytest.raises(ValidationError):
            Cat.model_validate(members)

    Server.received = []
    echoed = fetch(base_url, "post_cat", {"kind": "cat", "name": "Felix"}, Cat(kind="cat", name="Tom"))
    assert Server.received == [{"kind": "cat", "name": "Tom"}]
    assert echoed == Cat(kind="cat", name="Felix")
