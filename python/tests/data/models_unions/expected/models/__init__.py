from .holder import Holder
from .id import Id
from .maybe_tag import MaybeTag
from .nothing import Nothing
from .tag import Tag

__all__ = [
    "Holder",
    "Id",
    "MaybeTag",
    "Nothing",
    "Tag",
]
