from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class Tag(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="allow")

    __pydantic_extra__: dict[str, str]  # pyright: ignore[reportIncompatibleVariableOverride]
    label: str | None = None
