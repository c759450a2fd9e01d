from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .base import Base

class NullFirst(Base, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    x: str | None = None
