from __future__ import annotations
from pydantic import BaseModel, ConfigDict
from .optional_x import OptionalX
from .required_x import RequiredX

class Twice(OptionalX, RequiredX, BaseModel):
    model_config = ConfigDict(populate_by_name=True, extra="ignore")

    x: str  # pyright: ignore[reportIncompatibleVariableOverride, reportGeneralTypeIssues]
