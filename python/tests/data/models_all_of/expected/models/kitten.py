from __future__ import annotations
from pydantic import BaseModel, ConfigDict, Field
from .cat import Cat

class Kitten(Cat, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    name: str
    age: int = Field(ge=0)  # pyright: ignore[reportIncompatibleVariableOverride]
