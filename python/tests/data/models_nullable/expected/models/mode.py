from __future__ import annotations
from enum import StrEnum

class Mode(StrEnum):
    FAST = "fast"
    SLOW = "slow"
