from __future__ import annotations
from typing import TypeAlias
from .tag import Tag

OnlyTag: TypeAlias = Tag
