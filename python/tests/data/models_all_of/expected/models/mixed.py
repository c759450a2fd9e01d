from __future__ import annotations
from typing import TypeAlias, Union
from .base import Base

# TODO(quillmere): allOf with non-object inline parts — rendered as Union
Mixed: TypeAlias = Union[Base, str]
