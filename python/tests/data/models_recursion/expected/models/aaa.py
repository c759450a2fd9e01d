from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .base import Base

class Aaa(Base, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    child: Aaa | None = None
