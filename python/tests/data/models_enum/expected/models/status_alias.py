from __future__ import annotations
from typing import TypeAlias
from .status import Status

StatusAlias: TypeAlias = Status
