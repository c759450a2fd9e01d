"""The package of python/tests/data/hostile_package/spec.yaml: patterns,
names, null-only types, recursive aliases, text and tags that once kept a
generated package from importing.  run.sh imports it under `-W error` and
runs these tests with warnings as errors."""

import asyncio
import pathlib

import httpx
import pytest
from pydantic import ValidationError

import hostile_client
from hostile_client import A, Alpha, Client, Lookahead, NullOnly, P, Patterns, Shadows, Text, Zed

PACKAGE = pathlib.Path(hostile_client.__file__).parent


@pytest.mark.parametrize(
    ("field", "good", "bad"),
    [
        ("nul", "a\0b", "a0b"),  # \0 is NUL
        ("year", "2024-05", "24-5"),  # named groups
        ("anything", "a\nb", "ab"),  # [^] is any character
        ("word_dash_dot", "a-b.c_d", "a b"),  # [\w-.]: "-" beside a class is a character
        ("known_name", "\u2014", "-"),
        ("long_words", "a.b.c", "a.b"),
    ],
)
def test_patterns_are_checked(field: str, good: str, bad: str) -> None:
    assert getattr(Patterns(**{field: good}), field) == good
    with pytest.raises(ValidationError):
        Patterns(**{field: bad})


@pytest.mark.parametrize(
    "field", ["trailing_backslash", "unknown_name", "leading_quantifier", "variable_lookbehind", "hidden"]
)
def test_patterns_no_engine_takes_are_left_out(field: str) -> None:
    assert getattr(Patterns(**{field: "anything"}), field) == "anything"


def test_one_class_one_engine() -> None:
    # Look-ahead needs Python's re; the class's other patterns are kept where
    # that engine reads them, and left out where it cannot.
    assert Lookahead(ahead="abc").ahead == "abc"
    with pytest.raises(ValidationError):
        Lookahead(ahead="xyz")
    assert Lookahead(letters="123").letters == "123"
    with pytest.raises(ValidationError):
        Lookahead(digits="12a")
    # [[:alpha:]] is a set of "[", ":", "a", "l", "p", "h" and then "]".
    assert Lookahead(nested_set=":]").nested_set == ":]"
    with pytest.raises(ValidationError):
        Lookahead(nested_set="b]")


def test_names_that_shadow_base_model_attributes_round_trip_by_alias() -> None:
    wire = {
        "schema": "s",
        "copy": 1,
        "validate": True,
        "json": "j",
        "dict": "d",
        "construct": "c",
        "fields": "f",
        "parse_obj": "p",
        "model_fields": "m",
        "model_config": "mc",
        "copy_": "c_",
    }
    value = Shadows.model_validate(wire)
    assert value.model_dump(by_alias=True) == wire
    assert Shadows.model_validate_json(value.model_dump_json(by_alias=True)) == value
    # The attributes of BaseModel are still its own.
    assert callable(value.model_copy) and callable(Shadows.model_validate)
    assert isinstance(Shadows.model_fields, dict)


def test_null_only_fields() -> None:
    assert NullOnly() == NullOnly(nothing=None, nothing_either=None, nullable_null=None)
    with pytest.raises(ValidationError):
        NullOnly.model_validate({"nothing": 1})


def test_null_only_parameter_sends_nothing() -> None:
    seen: list[httpx.Request] = []

    def handler(request: httpx.Request) -> httpx.Response:
        seen.append(request)
        return httpx.Response(200, json=[])

    async def go() -> None:
        async with Client(http_client=httpx.AsyncClient(transport=httpx.MockTransport(handler))) as c:
            api = next(getattr(c, name) for name in dir(type(c)) if name.startswith("ttt"))
            await api.list_things(gone=None, maybe=None, none_ref=None, none_union=None, none_required=None)

    asyncio.run(go())
    assert seen[0].url.query == b""


def test_an_alias_of_a_recursive_model_is_the_model() -> None:
    assert P is A and Alpha is Zed
    value = A.model_validate({"p": {"p": {"name": "inner"}, "name": "middle"}})
    assert value.p is not None and value.p.p is not None and value.p.p.name == "inner"
    assert A.model_validate_json(value.model_dump_json()) == value
    assert Zed.model_validate({"next": {"label": "x"}}).next == Zed(label="x")


def test_text_from_the_document_reads_back() -> None:
    assert Text("right\u202eleft") is Text.RIGHT_LEFT
    assert Text("nul\0byte") is Text.NUL_BYTE
    api = next(p for p in (PACKAGE / "api").iterdir() if p.name.startswith("ttt"))
    assert "\u202eevil\u202c and a nul \0 here" in api.read_text(encoding="utf-8").encode().decode(
        "unicode_escape"
    )


def test_no_source_file_holds_nul_or_bidirectional_controls() -> None:
    controls = {"\0"} | {chr(c) for c in [*range(0x202A, 0x202F), *range(0x2066, 0x206A)]}
    for path in PACKAGE.rglob("*.py"):
        text = path.read_text(encoding="utf-8")
        assert not controls & set(text), path


def test_a_long_tag_gives_a_bounded_module_name() -> None:
    (api,) = [p for p in (PACKAGE / "api").iterdir() if p.suffix == ".py"]
    assert len(api.stem) <= 100


@pytest.mark.parametrize(
    ("field", "good", "bad"),
    [
        ("le_frac", 1, 2),  # maximum 1.5
        ("ge_frac", 1, 0),  # minimum 0.5
        ("gt_frac", 1, 0),  # exclusiveMinimum 0.1
        ("lt_frac", 2, 3),  # exclusiveMaximum 2.5
        ("both_lower", 3, 2),
        ("stricter_lower", 5, 4),
        ("stricter_lower", 7, 8),
        ("step_whole", 4, 3),
        ("big_const", 18446744073709551615, 18446744073709551614),
        ("big_max", 18446744073709551615, 18446744073709551616),
        ("big_max", -9223372036854775808, -9223372036854775809),
        ("wide_max", 10**23, 10**23 + 1),
        # Pydantic's Literal check reads ints up to 64 bits only: the wide
        # member is written exactly (see the module text) but not checked here.
        ("wide_enum", 1, 2),
        ("infinite_number", -1e308, 11.0),
    ],
)
def test_numeric_bounds_admit_exactly_the_documents_values(field: str, good: int, bad: int) -> None:
    from hostile_client.models.bounds import Bounds

    assert getattr(Bounds.model_validate({field: good}), field) == good
    with pytest.raises(ValidationError):
        Bounds.model_validate({field: bad})


def test_unbounded_and_wide_values() -> None:
    from hostile_client import WideEnum
    from hostile_client.models.bounds import Bounds

    value = Bounds.model_validate({"step_frac": 3, "infinite": 10**30})
    assert (value.step_frac, value.infinite) == (3, 10**30)
    assert Bounds().big_default == 10**23 and isinstance(Bounds().big_default, int)
    assert Bounds.model_validate_json(b'{"big_const": 18446744073709551615}').big_const == 2**64 - 1
    assert WideEnum(10**23) is WideEnum.MEMBER_2 and WideEnum(2**64 - 1) is WideEnum.MEMBER_1
    source = (PACKAGE / "models" / "bounds.py").read_text()
    assert "wide_enum: Literal[1, 100000000000000000000000] | None" in source
    # Infinity and NaN are left out of enums and defaults.
    assert Bounds().odd_number is None and Bounds(odd_number=1e308).odd_number == 1e308
    assert "odd_enum: Literal[1] | None" in source


def test_a_class_keeps_the_engine_its_bases_give_it() -> None:
    from hostile_client import AheadChild, LettersChild

    # Python's re, inherited: the base's look-ahead holds, \p{L} is left out.
    assert LettersChild(letters="123", digits="1").letters == "123"
    for bad in ({"ahead": "xy"}, {"digits": "a"}):
        with pytest.raises(ValidationError):
            LettersChild.model_validate(bad)
    # The default engine, inherited: the base's \p{L} holds, the look-ahead
    # is left out.
    assert AheadChild(ahead="xy").ahead == "xy"
    with pytest.raises(ValidationError):
        AheadChild(letters="123")


def test_optional_references_to_null_only_components() -> None:
    from hostile_client import NullRefs

    assert NullRefs() == NullRefs(type_ref=None, const_ref=None, alias_ref=None)
    assert NullRefs.model_validate({"type_ref": None, "const_ref": None, "alias_ref": None}).model_fields_set == {
        "type_ref",
        "const_ref",
        "alias_ref",
    }
    for field in ("type_ref", "const_ref", "alias_ref"):
        with pytest.raises(ValidationError):
            NullRefs.model_validate({field: 1})


def test_unions_of_null_only_members() -> None:
    from pydantic import TypeAdapter

    from hostile_client import NullItems, NullUnions

    required = {"required_union": None, "required_twice": None}
    wire = {
        **required,
        "any_of": None,
        "one_of": None,
        "null_first": None,
        "twice": None,
        "two_names": None,
        "two_names_or_text": None,
        "items": [None, None],
        "values": {"a": None},
    }
    value = NullUnions.model_validate(wire)
    assert value.model_dump() == wire
    assert NullUnions.model_validate_json(value.model_dump_json()) == value
    assert NullUnions.model_validate(required).model_dump(exclude_unset=True) == required
    assert NullUnions.model_validate({**required, "two_names_or_text": "x"}).two_names_or_text == "x"
    for bad in ({}, {"required_union": None}, {**required, "any_of": 1}, {**required, "two_names": "x"},
                {**required, "items": [1]}, {**required, "values": {"a": 0}}):
        with pytest.raises(ValidationError):
            NullUnions.model_validate(bad)
    assert TypeAdapter(NullItems).validate_json("[null]") == [None]
    with pytest.raises(ValidationError):
        TypeAdapter(NullItems).validate_python([1])


def test_names_pydantic_reserves_take_an_alias() -> None:
    from hostile_client import BareConfig, Reserved

    wire = {
        "Config": "x",
        "register": "r",
        "mro": 1,
        "model_dump": "d",
        "model_validate": "v",
        "model_dump_json": "dj",
        "model_validate_json": "vj",
        "model_validate_strings": "vs",
        "model_dump_extra": "de",
    }
    value = Reserved.model_validate(wire)
    assert value.model_dump(by_alias=True) == wire
    assert Reserved.model_validate_json(value.model_dump_json(by_alias=True)) == value
    assert Reserved().model_dump(by_alias=True, exclude_none=True) == {"Config": "c"}
    # No field takes a name in Pydantic's protected namespace.
    assert not [name for name in Reserved.model_fields if name.startswith(("model_dump", "model_validate"))]
    # The class's own attributes are untouched.
    assert callable(Reserved.register) and callable(Reserved.mro) and callable(value.model_dump)
    # Config whose value is no true one (a bare annotation, None, False)
    # keeps its own name.
    from hostile_client import FalseConfig, OptionalConfig

    assert BareConfig(Config="k").Config == "k"
    assert OptionalConfig().Config is None and OptionalConfig(Config="k").Config == "k"
    assert FalseConfig().Config is False and FalseConfig(Config=True).Config is True
    for model in (BareConfig, OptionalConfig, FalseConfig):
        assert list(model.model_fields) == ["Config"]


@pytest.mark.parametrize(
    ("field", "good", "bad"),
    [
        ("note", "abc", "toolong"),
        ("n", 1, 0),
        ("step", 1.5, 1.25),
        ("code", "ab", "AB"),
        ("tags", ["a"], ["a", "b", "c"]),
        ("tags", ["a", "b"], []),
        ("either", "ab", "a"),
        ("renamed-note", "abc", "abcd"),
        ("required_n", 5, 6),
    ],
)
def test_nullable_fields_keep_their_limits(field: str, good: object, bad: object) -> None:
    from hostile_client import Limits

    base = {"required_n": None}
    assert Limits.model_validate({**base, field: good}).model_dump(by_alias=True)[field] == good
    assert Limits.model_validate({**base, field: None}).model_dump(by_alias=True)[field] is None
    with pytest.raises(ValidationError):
        Limits.model_validate({**base, field: bad})


def test_a_nullable_required_field_must_still_be_given() -> None:
    from hostile_client import Limits

    assert Limits.model_validate({"required_n": None}).required_n is None
    with pytest.raises(ValidationError):
        Limits.model_validate({})
