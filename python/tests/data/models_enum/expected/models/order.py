from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from typing import Literal
from .level import Level
from .status import Status
from .status_alias import StatusAlias

class Order(BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    status: Status = Status.SOLD
    level: Level = Level.MEMBER_1
    mode: Literal["fast", "slow \"down\""] | None = None
    flag: Literal[True, False] | None = None
    via_all_of: Status = Status.NEW
    via_alias: StatusAlias = Status.SOLD
    or_null: Status | None = Status.IN_STOCK
    outside: Status | None = None
    speed: Literal["fast", "slow"] | None = None
