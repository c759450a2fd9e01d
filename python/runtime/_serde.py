from __future__ import annotations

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
