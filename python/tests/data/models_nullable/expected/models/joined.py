from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .base import Base
from .loose import Loose

class Joined(Base, Loose, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")
