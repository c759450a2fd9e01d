"""Discriminated unions of python/tests/data/tags_package/spec.yaml accept
exactly the tags the document gives: a mapping's values, and each unmapped
variant's component key (not its model name), also where the union admits
null."""

import pytest
from pydantic import TypeAdapter, ValidationError

from tags_client import Animal, Circle, MaybeShape, Pet, Pet2, Shape, Square

SHAPE = TypeAdapter(Shape)
ANIMAL = TypeAdapter(Animal)
MAYBE_SHAPE = TypeAdapter(MaybeShape)


@pytest.mark.parametrize(
    ("adapter", "payload", "model"),
    [
        (SHAPE, {"kind": "round", "r": 1.5}, Circle),  # mapped
        (SHAPE, {"kind": "square", "side": 2.0}, Square),  # unmapped lower-case key
        (ANIMAL, {"kind": "cat", "name": "Tom"}, Pet),  # mapped by bare key
        (ANIMAL, {"kind": "Pet", "tag": "t"}, Pet2),  # unmapped key whose model is Pet2
        (MAYBE_SHAPE, {"kind": "round", "r": 1.5}, Circle),
        (MAYBE_SHAPE, {"kind": "square", "side": 2.0}, Square),
    ],
)
def test_the_documents_tags_are_accepted(adapter: TypeAdapter, payload: dict, model: type) -> None:
    value = adapter.validate_python(payload)
    assert type(value) is model
    assert adapter.dump_python(value, mode="json") == payload
    assert adapter.validate_json(adapter.dump_json(value)) == value


@pytest.mark.parametrize(
    ("adapter", "tag"),
    [
        (SHAPE, "Circle"),  # model names are no tags
        (SHAPE, "Square"),
        (SHAPE, "circle"),  # the key of a mapped variant: the mapping names its tag
        (ANIMAL, "Pet2"),
        (ANIMAL, "pet"),
        (SHAPE, "nothing"),
        (MAYBE_SHAPE, "Square"),
        (MAYBE_SHAPE, "circle"),
    ],
)
def test_other_tags_are_refused(adapter: TypeAdapter, tag: str) -> None:
    with pytest.raises(ValidationError):
        adapter.validate_python({"kind": tag})


def test_a_union_that_admits_null_takes_it() -> None:
    assert MAYBE_SHAPE.validate_python(None) is None
