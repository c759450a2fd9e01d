from __future__ import annotations
from typing_extensions import TypeAliasType

Chain = TypeAliasType("Chain", "list[Chain | None]")
