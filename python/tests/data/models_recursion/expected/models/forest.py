from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .tree import Tree

class Forest(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    trees: list[Tree] | None = None
