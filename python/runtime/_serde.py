from __future__ import annotations

import json
from collections.abc import Mapping
from typing import Any, TypeVar, cast

from pydantic import BaseModel, TypeAdapter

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
    """The JSON form of a value, with the wire names of its fields.

    Only the fields the caller set are written, in nested models too: a
    field left unset is not sent, so a partial update leaves the server's
    value alone, while a field set to None is sent as null.
    """
    return _adapter(type(value)).dump_python(value, by_alias=True, mode="json", exclude_unset=True)


def wire_text(value: Any) -> str:
    """The text a server expects for one path, query or header value.

    Booleans as true and false, enums by their value, dates and times in ISO
    8601, UUIDs as text, lists joined with commas.
    """
    if isinstance(value, (list, tuple)):
        items = cast("list[Any] | tuple[Any, ...]", value)
        return ",".join(wire_text(item) for item in items if item is not None)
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


def query_pairs(name: str, value: Any) -> list[tuple[str, str]]:
    """The query pairs of one parameter, in OpenAPI's default query style
    (form, exploded).

    A list repeats the name once per element; an object (a model or a
    mapping) sends each of its set properties under the property's own
    name.  Nothing defines how nested lists and objects are spelled, so
    they go as compact JSON text.  None, and None inside a list or an
    object, sends nothing.
    """
    if value is None:
        return []
    if isinstance(value, (list, tuple)):
        items = cast("list[Any] | tuple[Any, ...]", value)
        return [(name, _query_text(item)) for item in items if item is not None]
    if isinstance(value, (BaseModel, Mapping)):
        fields = encode(value)
        return [(str(key), _query_text(item)) for key, item in fields.items() if item is not None]
    return [(name, wire_text(value))]


def _query_text(value: Any) -> str:
    if isinstance(value, (list, tuple, BaseModel, Mapping)):
        return json.dumps(encode(value), separators=(",", ":"), ensure_ascii=False)
    return wire_text(value)
