from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .loose import Loose

class Sub(Loose, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    b: str | None = None
