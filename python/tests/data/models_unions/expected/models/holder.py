from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from typing import Any

class Holder(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    id: str | None = None
    pair: tuple[str, int] | None = None
    nothing: Any | None = None
