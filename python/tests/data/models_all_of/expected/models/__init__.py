from .base import Base
from .extended import Extended
from .mixed import Mixed
from .name import Name
from .on_alias import OnAlias

__all__ = [
    "Base",
    "Extended",
    "Mixed",
    "Name",
    "OnAlias",
]
