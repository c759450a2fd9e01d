from __future__ import annotations
from pydantic import Field
from typing import Annotated, TypeAlias, Union
from .cat import Cat
from .dog import Dog

Pet: TypeAlias = Annotated[Union[Cat, Dog], Field(discriminator="kind")] | None
