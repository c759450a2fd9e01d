from .anything import Anything
from .ids import Ids
from .pet import Pet
from .tag import Tag
from .tags import Tags

__all__ = [
    "Anything",
    "Ids",
    "Pet",
    "Tag",
    "Tags",
]
