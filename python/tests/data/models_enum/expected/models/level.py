from __future__ import annotations
from enum import IntEnum

class Level(IntEnum):
    MEMBER_0 = 1
    MEMBER_1 = 2
