from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class A(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    b: B | None = None

from .b import B  # noqa: E402

A.model_rebuild(raise_errors=False)
