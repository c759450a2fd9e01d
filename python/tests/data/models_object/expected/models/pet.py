from __future__ import annotations
from datetime import datetime
from pydantic import BaseModel, ConfigDict, Field
from .tag import Tag

class Pet(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    id: int
    name: str | None = None
    class_: str = Field(default="a", alias="class")
    tag: Tag | None = None
    weight: float | None = Field(default=None, ge=0, le=100.5)
    even: int | None = Field(default=None, multiple_of=2)
    nick: str | None = Field(default=None, max_length=10)
    code: str | None = Field(default=None, pattern=r"^[A-Z]{2}\d$")
    tags: list[str] | None = Field(default=None, min_length=1)
    born: datetime | None = None
