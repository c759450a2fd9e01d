import json

import pytest
from pydantic import TypeAdapter

from client.models.pet import Pet
from client.models.cat import Cat
from client.models.dog import Dog
from client.models.animal import Animal
from client.models.bounded import Bounded
from client.models.loop import Loop
from client.models.empty import Empty
from client.models.stamped import Stamped
from client.models.pet_store import PetStore
from client.models.pet_store2 import PetStore2
from client.models.stamp import Stamp
from client.models.page import Page


@pytest.mark.skip(reason="no valid example: the example does not match the pattern of a string")
def test_roundtrip_pet() -> None:
    adapter = TypeAdapter(Pet)
    example = json.loads("{\"code\":\"string\",\"kind\":\"string\"}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the example does not match the pattern of a string")
def test_roundtrip_cat() -> None:
    adapter = TypeAdapter(Cat)
    example = json.loads("{\"code\":\"string\",\"kind\":\"string\"}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the example does not match the pattern of a string")
def test_roundtrip_dog() -> None:
    adapter = TypeAdapter(Dog)
    example = json.loads("{\"code\":\"string\",\"kind\":\"string\"}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the example does not match the pattern of a string")
def test_roundtrip_animal() -> None:
    adapter = TypeAdapter(Animal)
    example = json.loads("{\"code\":\"string\",\"kind\":\"cat\"}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


def test_roundtrip_bounded() -> None:
    adapter = TypeAdapter(Bounded)
    example = json.loads("{\"n\":-4,\"s\":\"string\",\"x\":-1.5}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the example holds null where the type admits none")
def test_roundtrip_loop() -> None:
    adapter = TypeAdapter(Loop)
    example = json.loads("{\"next\":null}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the schema has no example value")
def test_roundtrip_empty() -> None:
    adapter = TypeAdapter(Empty)
    example = json.loads("null")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


@pytest.mark.skip(reason="no valid example: the example is no valid value of its string format")
def test_roundtrip_stamped() -> None:
    adapter = TypeAdapter(Stamped)
    example = json.loads("{\"at\":\"now\"}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


def test_roundtrip_pet_store() -> None:
    adapter = TypeAdapter(PetStore)
    example = json.loads("{}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


def test_roundtrip_pet_store2() -> None:
    adapter = TypeAdapter(PetStore2)
    example = json.loads("{}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


def test_roundtrip_stamp() -> None:
    adapter = TypeAdapter(Stamp)
    example = json.loads("\"2024-01-01T00:00:00Z\"")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value


# Page: generic envelope; round-trip test skipped.


def test_roundtrip_stamp_page() -> None:
    adapter = TypeAdapter(Page[Stamp])
    example = json.loads("{}")
    value = adapter.validate_python(example)
    dumped = adapter.dump_python(value, mode="json", by_alias=True)
    assert adapter.validate_python(dumped) == value
