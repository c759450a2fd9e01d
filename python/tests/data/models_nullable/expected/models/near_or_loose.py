from __future__ import annotations
from typing import TypeAlias, Union
from .loose import Loose
from .near import Near

NearOrLoose: TypeAlias = Union[Near, Loose, None]
