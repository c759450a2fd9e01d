from .animal import Animal
from .bird import Bird
from .cat import Cat
from .catalog import Catalog
from .dog import Dog
from .fish import Fish
from .holder import Holder
from .loose import Loose
from .mode import Mode
from .near import Near
from .near_alias import NearAlias
from .near_or_loose import NearOrLoose
from .page import Page
from .pet import Pet
from .ring import Ring
from .ring_link import RingLink
from .sub import Sub

Near.model_rebuild()
Ring.model_rebuild()

__all__ = [
    "Animal",
    "Bird",
    "Cat",
    "Catalog",
    "Dog",
    "Fish",
    "Holder",
    "Loose",
    "Mode",
    "Near",
    "NearAlias",
    "NearOrLoose",
    "Page",
    "Pet",
    "Ring",
    "RingLink",
    "Sub",
]
