from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .item import Item
from .page import Page

class Catalog(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    first: Page[Item] | None = None
