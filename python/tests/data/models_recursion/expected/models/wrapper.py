from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class Wrapper(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    next: Wrapped | None = None

from .wrapped import Wrapped  # noqa: E402

Wrapper.model_rebuild(raise_errors=False)
