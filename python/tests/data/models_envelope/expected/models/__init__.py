from .catalog import Catalog
from .item import Item
from .page import Page

__all__ = [
    "Catalog",
    "Item",
    "Page",
]
