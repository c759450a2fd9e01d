from __future__ import annotations

import json
import re
from collections.abc import Mapping
from typing import Any, TypeVar, cast
from urllib.parse import quote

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
    """The text a server expects for one header value, or one query or path
    value that is no list or object, in OpenAPI's default style for headers
    and paths (simple, not exploded).

    Booleans as true and false, enums by their value, dates and times in ISO
    8601, UUIDs as text; a list as its elements joined with commas, an
    object (a model or a mapping) as its set properties' names and values
    joined so; None, inside a list or an object, is left out.
    """
    return ",".join(_simple_parts(value))


def path_text(value: Any) -> str:
    """One path value in OpenAPI's default path style (simple, not exploded):
    the parts wire_text joins, each percent-encoded, joined by literal
    commas."""
    return ",".join(quote(part, safe="") for part in _simple_parts(value))


def checked_path(path: str, segments: Mapping[int, str]) -> str:
    """The path, once no segment that holds a value is empty or may be read
    as "." or "..".

    `segments` maps the index of each segment that holds a value (in
    path.split("/")) to the name of the first parameter in it.  URL parsers
    remove a "." segment, and ".." together with the segment before it;
    servers that decode before they normalise read "%2e" as a dot and
    "%2F" or "%5C" as a separator, and many cut a segment at ";"; and many
    servers read an empty segment as none (".../pets/" as the collection):
    the request would go to another endpoint, whatever type the parameter
    declares.  So a segment is refused when it is empty or when, read so,
    any of its pieces is "." or "..".  The call is refused before anything
    is sent.
    """
    parts = path.partition("?")[0].partition("#")[0].split("/")
    for index, name in segments.items():
        read = parts[index].replace("%2e", ".").replace("%2E", ".")
        pieces = re.split("%2[Ff]|%5[Cc]|;", read)
        if parts[index] == "" or "." in pieces or ".." in pieces:
            raise ValueError(
                f"path parameter {name!r} makes the path segment {parts[index]!r}, "
                "which would send the request to another endpoint"
            )
    return path


def _simple_parts(value: Any) -> list[str]:
    """The texts simple style joins with commas: a list's elements, an
    object's names and values, or the value's own text.  Nothing defines
    how lists and objects inside them are spelled: they go as compact JSON
    text, as in a query."""
    if isinstance(value, (list, tuple)):
        items = cast("list[Any] | tuple[Any, ...]", value)
        return [_member_text(item) for item in items if item is not None]
    if isinstance(value, (BaseModel, Mapping)):
        fields = cast("dict[Any, Any]", encode(value))
        parts: list[str] = []
        for key, item in fields.items():
            if item is not None:
                parts += [str(key), _member_text(item)]
        return parts
    if type(value) not in (str, int, float, bool):
        value = encode(value)
    if value is True:
        return ["true"]
    if value is False:
        return ["false"]
    if isinstance(value, str):
        return [value]
    if isinstance(value, (int, float)):
        return [str(value)]
    return [json.dumps(value, separators=(",", ":"))]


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
        return [(name, _member_text(item)) for item in items if item is not None]
    if isinstance(value, (BaseModel, Mapping)):
        fields = encode(value)
        return [(str(key), _member_text(item)) for key, item in fields.items() if item is not None]
    return [(name, wire_text(value))]


def _member_text(value: Any) -> str:
    if isinstance(value, (list, tuple, BaseModel, Mapping)):
        return json.dumps(encode(value), separators=(",", ":"), ensure_ascii=False)
    return wire_text(value)
