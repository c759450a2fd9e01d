from __future__ import annotations

import json
from typing import Any, TypeVar

from pydantic import TypeAdapter

_T = TypeVar("_T")

_adapters: dict[Any, TypeAdapter[Any]] = {}


def _adapter(type_: Any) -> TypeAdapter[Any]:
    adapter = _adapters.get(type_)
    if adapter is None:
        adapter = TypeAdapter(type_)
        _adapters[type_] = adapter
    return adapter


def decode(type_: type[_T], data: bytes) -> _T:
    return _adapter(type_).validate_json(data)


def encode(value: Any) -> Any:
    return _adapter(type(value)).dump_python(value, by_alias=True, mode="json")


def wire_text(value: Any) -> str:
    """The text a server expects for one path, query or header value.

    Booleans as true and false, enums by their value, dates and times in ISO
    8601, UUIDs as text, lists joined with commas.
    """
    if isinstance(value, (list, tuple)):
        return ",".join(wire_text(item) for item in value if item is not None)
    if type(value) not in (str, int, float, bool):
        value = encode(value)
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return str(value)
    return json.dumps(value, separators=(",", ":"))
