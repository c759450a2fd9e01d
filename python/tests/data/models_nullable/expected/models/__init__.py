from .base import Base
from .animal import Animal
from .based import Based
from .bird import Bird
from .cat import Cat
from .catalog import Catalog
from .dog import Dog
from .extended import Extended
from .fish import Fish
from .grown import Grown
from .holder import Holder
from .joined import Joined
from .loose import Loose
from .mode import Mode
from .near import Near
from .near_alias import NearAlias
from .near_or_loose import NearOrLoose
from .null_first import NullFirst
from .odd import Odd
from .one_or_null import OneOrNull
from .page import Page
from .pet import Pet
from .ring import Ring
from .ring_link import RingLink
from .sub import Sub
from .typed_extended import TypedExtended

Extended.model_rebuild()
Near.model_rebuild()
Ring.model_rebuild()

__all__ = [
    "Animal",
    "Base",
    "Based",
    "Bird",
    "Cat",
    "Catalog",
    "Dog",
    "Extended",
    "Fish",
    "Grown",
    "Holder",
    "Joined",
    "Loose",
    "Mode",
    "Near",
    "NearAlias",
    "NearOrLoose",
    "NullFirst",
    "Odd",
    "OneOrNull",
    "Page",
    "Pet",
    "Ring",
    "RingLink",
    "Sub",
    "TypedExtended",
]
