from __future__ import annotations
from typing import TypeAlias, Union

Id: TypeAlias = Union[str, int]
