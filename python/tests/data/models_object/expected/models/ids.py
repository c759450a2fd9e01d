from __future__ import annotations
from typing import TypeAlias
from uuid import UUID

Ids: TypeAlias = list[UUID]
