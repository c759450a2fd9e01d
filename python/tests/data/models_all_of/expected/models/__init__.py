from .base import Base
from .both import Both
from .cat import Cat
from .combo import Combo
from .extended import Extended
from .kitten import Kitten
from .mixed import Mixed
from .name import Name
from .on_alias import OnAlias
from .optional_x import OptionalX
from .pet_base import PetBase
from .required_x import RequiredX
from .twice import Twice

__all__ = [
    "Base",
    "Both",
    "Cat",
    "Combo",
    "Extended",
    "Kitten",
    "Mixed",
    "Name",
    "OnAlias",
    "OptionalX",
    "PetBase",
    "RequiredX",
    "Twice",
]
