from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from typing import Literal

class PetBase(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    kind: str
    name: str
    age: int | None = None
    tag: Literal["a", "b"] | None = None
    owner: str | None = None
