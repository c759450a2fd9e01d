from .level import Level
from .order import Order
from .ratio import Ratio
from .status import Status

__all__ = [
    "Level",
    "Order",
    "Ratio",
    "Status",
]
