from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .base import Base

class Extended(Base, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    extra: int | None = None
    parent: Extended | None = None
