from __future__ import annotations
from typing_extensions import TypeAliasType

Dict = TypeAliasType("Dict", "dict[str, Dict]")
