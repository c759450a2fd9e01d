from __future__ import annotations
from typing import TypeAlias
from .near import Near

NearAlias: TypeAlias = Near | None
