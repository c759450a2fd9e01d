"""3.0 `nullable: true` beside `anyOf`, `oneOf`, `allOf` and `$ref`
(testing/nullable/spec.yaml): decoded from a server on 127.0.0.1, such a
member takes null, a required one stays required, and a wrong value is
still refused.  A member written `allOf: [$ref, {description}]` decodes as
the referenced model, also beside a part that only says `nullable: false`;
one beside a part that says `nullable: true` takes null as well."""

import asyncio
from collections.abc import Iterator
from typing import Any

import pytest
from pydantic import ValidationError

from local_server import JsonServer, serving

from nullable_client import (Address, Application, Cat, ChargeList, Client, Customer, Dog, File, FolderMini, Holder, Permissions,
                             Status, UserMini)


class Server(JsonServer):
    pass


@pytest.fixture
def base_url() -> Iterator[str]:
    Server.paths = []
    with serving(Server, "/v1") as url:
        yield url


def fetch(base_url: str, operation: str, answer: Any, *args: Any, **kwargs: Any) -> Any:
    Server.answer = answer

    async def go() -> Any:
        async with Client(base_url=base_url, timeout=5.0) as c:
            return await getattr(c.default, operation)(*args, **kwargs)

    return asyncio.run(go())


def charge(**members: Any) -> dict[str, Any]:
    return {"id": "ch_1", "object": "charge", "amount": 100, "application": None, "customer": None,
            "failure_balance_transaction": None, **members}


HOLDER_OF_NULLS: dict[str, Any] = {"matched_address": None, "owner": None, "pet": None, "size": None, "label": None}


def file(**members: Any) -> dict[str, Any]:
    return {"id": "f", "permissions": {"can_download": True}, "modified_by": {"id": "u", "type": "user"},
            "parent": {"id": "0"}, **members}


def test_a_charge_page_with_its_members_null_decodes(base_url: str) -> None:
    page = {"object": "list", "has_more": False, "url": "/v1/charges", "data": [
        charge(),
        charge(id="ch_2", review=None, application={"id": "ca_1", "object": "application", "name": None},
               customer="cus_1", failure_balance_transaction={"id": "txn_1", "amount": -100}),
    ]}
    got = fetch(base_url, "list_charges", page)
    assert isinstance(got, ChargeList)
    first, second = got.data
    assert (first.application, first.customer, first.failure_balance_transaction) == (None, None, None)
    assert isinstance(second.application, Application) and second.application.id == "ca_1"
    assert second.customer == "cus_1"
    assert second.failure_balance_transaction is not None and not isinstance(second.failure_balance_transaction, str)
    assert second.failure_balance_transaction.amount == -100
    assert got.model_dump(mode="json", exclude_unset=True) == page
    # The parameter is the enum, or left out.
    fetch(base_url, "list_charges", page, status=Status.FAILED)
    fetch(base_url, "list_charges", page, status=None)
    assert Server.paths == ["/v1/charges", "/v1/charges?status=failed", "/v1/charges"]


def test_every_shape_takes_null_and_its_values(base_url: str) -> None:
    holder = fetch(base_url, "get_holder", HOLDER_OF_NULLS, "h")
    assert isinstance(holder, Holder)
    assert holder.model_dump(exclude_unset=True) == HOLDER_OF_NULLS
    everything = {"matched_address": {"city": "Oslo"}, "previous_address": None, "owner": {"id": "c", "object": "customer"},
                  "sponsor": None, "pet": {"kind": "dog", "barks": True}, "other_pet": {"kind": "cat", "meows": False},
                  "size": 3, "label": {"city": "Bergen"}, "note": None, "state": None, "home": {"city": "Rome"}}
    holder = fetch(base_url, "get_holder", everything, "h")
    assert isinstance(holder.matched_address, Address) and holder.matched_address.city == "Oslo"
    assert isinstance(holder.owner, Customer) and holder.owner.id == "c"
    assert isinstance(holder.pet, Dog) and holder.pet.barks
    assert isinstance(holder.other_pet, Cat) and not holder.other_pet.meows
    assert isinstance(holder.label, Address) and holder.label.city == "Bergen"
    assert (holder.size, holder.previous_address, holder.sponsor, holder.note, holder.state) == (3, None, None, None, None)
    assert isinstance(holder.home, Address) and holder.home.city == "Rome"
    assert holder.model_dump(mode="json", exclude_unset=True) == everything
    holder = fetch(base_url, "get_holder", {**HOLDER_OF_NULLS, "state": "failed", "home": None}, "h")
    assert holder.state is Status.FAILED and holder.home is None


@pytest.mark.parametrize(
    ("operation", "answer"),
    [
        ("get_holder", {**HOLDER_OF_NULLS, "matched_address": 5}),
        ("get_holder", {**HOLDER_OF_NULLS, "matched_address": {}}),
        ("get_holder", {**HOLDER_OF_NULLS, "previous_address": "Oslo"}),
        ("get_holder", {**HOLDER_OF_NULLS, "owner": "c"}),
        ("get_holder", {**HOLDER_OF_NULLS, "sponsor": {"id": "c", "object": "cat"}}),
        ("get_holder", {**HOLDER_OF_NULLS, "pet": {"kind": "cow"}}),
        ("get_holder", {**HOLDER_OF_NULLS, "pet": {"kind": "cat", "barks": True}}),
        ("get_holder", {**HOLDER_OF_NULLS, "other_pet": 1}),
        ("get_holder", {**HOLDER_OF_NULLS, "size": [3]}),
        ("get_holder", {**HOLDER_OF_NULLS, "label": 7}),
        ("get_holder", {**HOLDER_OF_NULLS, "note": {}}),
        ("get_holder", {**HOLDER_OF_NULLS, "state": "pending"}),
        ("get_holder", {**HOLDER_OF_NULLS, "home": "Rome"}),
        # Required members stay required.
        *(("get_holder", {k: v for k, v in HOLDER_OF_NULLS.items() if k != name}) for name in HOLDER_OF_NULLS),
        ("list_charges", {"object": "list", "has_more": False, "url": "/", "data": [charge(application=5)]}),
        ("list_charges", {"object": "list", "has_more": False, "url": "/", "data": [charge(customer={"id": "c"})]}),
        ("get_file", file(permissions=None)),
        ("get_file", file(permissions={"can_preview": True})),
        # Beside a part that says `nullable: false`: the model, and no null.
        ("get_file", file(modified_by={"type": "user", "login": "ann"})),
        ("get_file", file(modified_by={"id": "u", "type": "group"})),
        ("get_file", file(modified_by=None)),
        ("get_file", file(parent={"name": "root"})),
        # (An object written in place in an allOf is a dict here, whatever its members.)
        ("get_file", file(shared_link="https://l")),
        *(("get_file", {k: v for k, v in file().items() if k != name}) for name in ("modified_by", "parent")),
    ],
)
def test_a_wrong_or_missing_value_is_refused(base_url: str, operation: str, answer: Any) -> None:
    args = () if operation == "list_charges" else ("x",)
    with pytest.raises(ValidationError):
        fetch(base_url, operation, answer, *args)


def test_a_reference_beside_a_description_is_the_model(base_url: str) -> None:
    got = fetch(base_url, "get_file", file(shared_permissions={"can_download": False, "can_preview": True}), "f")
    assert isinstance(got, File) and isinstance(got.permissions, Permissions)
    assert got.permissions.can_download and got.permissions.can_preview is None
    assert got.shared_permissions is not None and got.shared_permissions.can_preview
    got = fetch(base_url, "get_file", file(permissions={"can_download": False}, shared_permissions=None), "f")
    assert got.shared_permissions is None and not got.permissions.can_download


def test_nullable_written_as_an_allof_part(base_url: str) -> None:
    # As a file without a shared link in its root folder arrives.
    answer = file(modified_by={"id": "u", "type": "user", "login": "ann"}, parent=None, shared_link=None)
    got = fetch(base_url, "get_file", answer, "f")
    assert isinstance(got.modified_by, UserMini) and got.modified_by.login == "ann"
    assert (got.parent, got.shared_link) == (None, None)
    assert got.model_dump(mode="json", exclude_unset=True) == answer
    answer = file(parent={"id": "0", "name": "All Files"}, shared_link={"url": "https://l", "download_count": 2})
    got = fetch(base_url, "get_file", answer, "f")
    assert isinstance(got.parent, FolderMini) and got.parent.name == "All Files"
    assert got.shared_link == {"url": "https://l", "download_count": 2}
    assert got.model_dump(mode="json", exclude_unset=True) == answer
