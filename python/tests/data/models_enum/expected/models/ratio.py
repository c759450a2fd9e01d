from __future__ import annotations
from typing import TypeAlias

Ratio: TypeAlias = float
