from __future__ import annotations
from pydantic import Discriminator, Tag
from typing import Annotated, Any, TypeAlias, Union
from .bike import Bike
from .car import Car

_TAGS = {"car": "Car", "bike": "Bike"}


def _tag_of(value: Any) -> str | None:
    if isinstance(value, dict):
        tag = value.get("type")
        return _TAGS.get(tag) if isinstance(tag, str) else None
    return type(value).__name__


Vehicle: TypeAlias = Annotated[Union[Annotated[Car, Tag("Car")], Annotated[Bike, Tag("Bike")]], Discriminator(_tag_of)]
