from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .extended import Extended

class Grown(Extended, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    more: bool | None = None
