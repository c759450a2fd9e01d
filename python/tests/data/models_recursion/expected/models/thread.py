from __future__ import annotations
from typing import Union
from typing_extensions import TypeAliasType

Thread = TypeAliasType("Thread", "Union[str, Page[Thread]]")

from .page import Page  # noqa: E402
