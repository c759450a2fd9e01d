from __future__ import annotations
from pydantic import BaseModel, ConfigDict, Field
from .extended import Extended
from .loose import Loose
from .mode import Mode
from .near import Near

class Holder(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    near: Near | None
    extended: Extended | None
    extendeds: list[Extended | None] | None = None
    extended_or: Extended | int | None = None
    maybe: Near | None = None
    list_: list[Near | None] | None = Field(default=None, alias="list")
    map: dict[str, Loose | None] | None = None
    either: Near | str | None = None
    any: Near | Loose | Mode | None = None
    ornull: Near | str | None = None
    wrapped: Near | None = None
    nulled: Near | None = None
    nulled_part: Near | None = None
    nested: Near | str | None = None
    tags: list[str]
