from __future__ import annotations
from .wrapper import Wrapper

Wrapped = Wrapper
