from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .near import Near
from .page import Page

class Catalog(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    first: Page[Near | None] | None
    rest: list[Page[Near | None] | None] | None = None
