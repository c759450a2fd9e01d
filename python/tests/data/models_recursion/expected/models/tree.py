from __future__ import annotations
from typing import Union
from typing_extensions import TypeAliasType

Tree = TypeAliasType("Tree", "Union[Leaf, list[Tree]]")

from .leaf import Leaf  # noqa: E402
