from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from typing import Literal

class Dog(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    kind: Literal["Dog"]
