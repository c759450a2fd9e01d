from __future__ import annotations
from pydantic import Discriminator, Tag
from typing import Annotated, Any, TypeAlias, Union
from .bird import Bird
from .fish import Fish

_TAGS = {"Bird": "Bird", "Fish": "Fish"}


def _tag_of(value: Any) -> str | None:
    if isinstance(value, dict):
        tag = value.get("kind")
        return _TAGS.get(tag) if isinstance(tag, str) else None
    return type(value).__name__


Animal: TypeAlias = Annotated[Union[Annotated[Bird, Tag("Bird")], Annotated[Fish, Tag("Fish")]], Discriminator(_tag_of)] | None
