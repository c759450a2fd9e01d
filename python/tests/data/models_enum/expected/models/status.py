from __future__ import annotations
from enum import StrEnum

class Status(StrEnum):
    NEW = "new"
    SOLD = "sold"
    MEMBER_2 = ""
    IN_STOCK = "in-stock"
