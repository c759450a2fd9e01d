from .base import Base
from .both import Both
from .extended import Extended
from .mixed import Mixed
from .name import Name
from .on_alias import OnAlias

__all__ = [
    "Base",
    "Both",
    "Extended",
    "Mixed",
    "Name",
    "OnAlias",
]
