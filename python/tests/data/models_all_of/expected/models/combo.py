from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class Combo(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    x: str
    y: int | None = None
