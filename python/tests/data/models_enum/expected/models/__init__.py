from .level import Level
from .order import Order
from .ratio import Ratio
from .status import Status
from .status_alias import StatusAlias

__all__ = [
    "Level",
    "Order",
    "Ratio",
    "Status",
    "StatusAlias",
]
