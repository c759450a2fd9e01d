from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .color import Color

class Node(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    color: Color = Color.GREEN
    children: list[Node] | None = None
    peer: A | None = None

from .a import A  # noqa: E402

Node.model_rebuild(raise_errors=False)
