from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class Base(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    kids: list[Aaa] | None = None

from .aaa import Aaa  # noqa: E402

Base.model_rebuild(raise_errors=False)
