from __future__ import annotations
from pydantic import BaseModel, ConfigDict, Field
from typing import Literal
from .pet_base import PetBase

class Cat(PetBase, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    kind: Literal["cat"]  # pyright: ignore[reportIncompatibleVariableOverride]
    name: str
    age: int | None = Field(default=None, ge=0)
    tag: Literal["a", "b"] | None = None
    owner: str | None = None
