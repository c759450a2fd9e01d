from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class B(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    a: A | None = None

from .a import A  # noqa: E402

B.model_rebuild(raise_errors=False)
