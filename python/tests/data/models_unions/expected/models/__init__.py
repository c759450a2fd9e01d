from .holder import Holder
from .id import Id
from .maybe_tag import MaybeTag
from .nothing import Nothing
from .only_tag import OnlyTag
from .tag import Tag

__all__ = [
    "Holder",
    "Id",
    "MaybeTag",
    "Nothing",
    "OnlyTag",
    "Tag",
]
