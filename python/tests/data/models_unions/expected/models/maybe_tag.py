from __future__ import annotations
from typing import TypeAlias, Union
from .tag import Tag

MaybeTag: TypeAlias = Union[None, Tag]
