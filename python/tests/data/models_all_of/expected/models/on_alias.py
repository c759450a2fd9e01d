from __future__ import annotations
from typing import Any, TypeAlias, Union
from .name import Name

# TODO(quillmere): allOf with non-object inline parts — rendered as Union
OnAlias: TypeAlias = Union[Name, dict[str, Any]]
