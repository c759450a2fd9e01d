from __future__ import annotations
from typing_extensions import TypeAliasType

RingLink = TypeAliasType("RingLink", "Ring | None")

from .ring import Ring  # noqa: E402
