from __future__ import annotations
from pydantic import BaseModel, ConfigDict

class Ring(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    link: RingLink | None = None
    kids: list[Ring | None] | None = None

from .ring_link import RingLink  # noqa: E402

Ring.model_rebuild(raise_errors=False)
