from __future__ import annotations
from typing import Any, TypeAlias, Union

Odd: TypeAlias = Union[Any, None]
