from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from typing import Literal
from .level import Level
from .status import Status

class Order(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    status: Status = Status.SOLD
    level: Level = Level.MEMBER_1
    mode: Literal["fast", "slow \"down\""] | None = None
    flag: Literal[True, False] | None = None
