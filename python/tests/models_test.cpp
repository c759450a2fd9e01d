#include "models/package.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "models_support.h"

namespace quillmere::python {
namespace {

// Golden model packages, one small spec per theme; emitting twice gives the
// same bytes.
TEST(PyModels, GoldenPackages) {
  for (const char* theme : {"object", "enum", "unions", "discriminator", "all_of", "envelope", "recursion", "nullable"}) {
    SCOPED_TRACE(theme);
    const std::string dir = std::string(QUILLMERE_TEST_DATA "/models_") + theme;
    const ApiModel model = test::load_spec_file(dir + "/spec.yaml");
    const auto files = emit_py_models_package(model);
    testing::expect_golden_tree(dir + "/expected", test::tree_of(files));
    EXPECT_EQ(files, emit_py_models_package(model));
  }
}

// Every golden package imports under the real Pydantic and its models build.
TEST(PyModels, GoldenPackagesImport) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  for (const char* theme : {"object", "enum", "unions", "discriminator", "all_of", "envelope", "recursion", "nullable"}) {
    SCOPED_TRACE(theme);
    const ApiModel model =
        test::load_spec_file(std::string(QUILLMERE_TEST_DATA "/models_") + theme + "/spec.yaml");
    const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                         {{"client/__init__.py", ""}}, R"PY(
from pydantic import TypeAdapter
import client.models as models
for name in models.__all__:
    TypeAdapter(getattr(models, name))
print("ok")
)PY");
    EXPECT_EQ(result.status, 0) << result.output;
  }
}

// Component keys that differ only in the case of their first letter are two
// models: each validates by its own schema, and a union of the object with a
// string ("tree": [Tree, string]) builds.
TEST(PyModels, CollidingComponentKeysStayDistinctModels) {
  const ApiModel model = test::load_spec(R"(openapi: 3.1.0
info: {title: T, version: '1'}
paths: {}
components:
  schemas:
    Tree:
      type: object
      properties:
        children: {type: array, items: {$ref: '#/components/schemas/tree'}}
    tree:
      oneOf: [{$ref: '#/components/schemas/Tree'}, {type: string}]
    AccountPasswordRules:
      type: object
      properties:
        expires: {type: boolean}
    accountPasswordRules:
      type: object
      required: [minimumLength]
      properties:
        minimumLength: {type: integer}
)");
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                       {{"client/__init__.py", ""}}, R"PY(
import pydantic
from pydantic import TypeAdapter
from client.models import AccountPasswordRules, AccountPasswordRules2, Tree, Tree2
assert AccountPasswordRules.model_validate({"expires": True}).model_dump(by_alias=True) == {"expires": True}
rules = AccountPasswordRules2.model_validate({"minimumLength": 8})
assert rules.model_dump(by_alias=True) == {"minimumLength": 8}, rules
try:
    AccountPasswordRules2.model_validate({"expires": True})
    raise SystemExit("accountPasswordRules validated without its required property")
except pydantic.ValidationError:
    pass
assert TypeAdapter(Tree2).validate_python("leaf") == "leaf"
tree = Tree.model_validate({"children": ["leaf", {"children": []}]})
assert tree.model_dump(by_alias=True, exclude_none=True) == {"children": ["leaf", {"children": []}]}, tree
print("ok")
)PY");
  EXPECT_EQ(result.status, 0) << result.output;
}

// allOf hierarchies that share their bases are walked once per schema, not
// once per path: forty levels of two parts each stay linear.
TEST(PyModels, SharedAllOfBasesStayLinear) {
  std::string spec = "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n";
  constexpr int kLevels = 40;
  for (int i = 0; i < kLevels; ++i) {
    const std::string next = "{$ref: '#/components/schemas/L" + std::to_string(i + 1) + "'}";
    spec += "    L" + std::to_string(i) + ": {allOf: [" + next + ", " + next +
            ", {type: object, required: [kind], properties: {kind: {type: string}}}]}\n";
  }
  spec += "    L" + std::to_string(kLevels) + ": {type: object, properties: {x: {type: integer}}}\n";
  spec += "    U: {oneOf: [{$ref: '#/components/schemas/L0'}, {$ref: '#/components/schemas/L1'}], "
          "discriminator: {propertyName: kind}}\n";
  const ApiModel model = test::load_spec(spec);
  const auto files = emit_py_models_package(model);
  ASSERT_EQ(files.size(), kLevels + 3u);
  EXPECT_NE(files.front().contents.find("class L0(L1, BaseModel):"), std::string::npos) << files.front().contents;
}

// A lifted schema named after a deep naming path can be longer than a file
// system allows a file name: its module gets a bounded name, and the
// package still imports it.
TEST(PyModels, LongSchemaNamesGetBoundedModuleNames) {
  std::string spec = "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n";
  const std::string long_name = "Outer" + std::string(300, 'x');
  spec += "    " + long_name + ": {type: object, properties: {inner: {$ref: '#/components/schemas/" +
          long_name + "y'}}}\n";
  spec += "    " + long_name + "y: {type: object, properties: {n: {type: integer}}}\n";
  const ApiModel model = test::load_spec(spec);
  const auto files = emit_py_models_package(model);
  for (const auto& f : files) EXPECT_LE(f.path.size(), 120u) << f.path;
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const test::RunResult r = test::run_python(
      python, files, "pkg/", {{"pkg/__init__.py", ""}},
      "from pkg.models import " + python::PyModelNames(model).class_name(long_name) +
          " as M\nassert M.model_validate({'inner': {'n': 1}}).inner.n == 1\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// An optional property naming a null-only schema, alone or beside null, is
// written once, however deep the chain of unions that makes the schema
// null-only: each schema is looked at once (the chain below doubles at
// every step), and the module imports.
TEST(PyModels, NullOnlyChainsAreAnsweredOncePerSchema) {
  std::string spec = "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
                     "    N0: {type: 'null'}\n";
  for (int i = 1; i <= 60; ++i) {
    const std::string previous = "{$ref: '#/components/schemas/N" + std::to_string(i - 1) + "'}";
    spec += "    N" + std::to_string(i) + ": {anyOf: [" + previous + ", " + previous + "]}\n";
  }
  spec += "    Holder: {type: object, properties: {x: {$ref: '#/components/schemas/N60'}, "
          "y: {anyOf: [{$ref: '#/components/schemas/N60'}, {type: 'null'}]}}}\n";
  const ApiModel model = test::load_spec(spec);
  const auto files = emit_py_models_package(model);
  const auto holder = std::find_if(files.begin(), files.end(),
                                   [](const GeneratedFile& f) { return f.path == "models/holder.py"; });
  ASSERT_NE(holder, files.end());
  EXPECT_NE(holder->contents.find("\n    x: N60 = None\n    y: N60 = None\n"), std::string::npos)
      << holder->contents;
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const test::RunResult r = test::run_python(python, files, "pkg/", {{"pkg/__init__.py", ""}},
                                             "from pkg.models import Holder\n"
                                             "assert Holder().x is None and Holder(x=None, y=None).y is None\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// The tricky shapes import and validate under the real Pydantic: escaped
// defaults and patterns keep the spec's text, renamed fields keep their wire
// names, the plain-string discriminator picks each variant, a dict of itself
// nests, and the boolean schema false refuses everything.
TEST(PyModels, TrickyShapesImportAndValidate) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/models_tricky/spec.yaml");
  const std::string script = R"PY(
import re
from pydantic import TypeAdapter, ValidationError
from client.models import Animal, Cat, Dog, Pet, Status, Tree, Nothing, Holder, Weird, ClientModel, Import

pet = Pet.model_validate({"id": 1, "petType": "x", "date": "2024-01-02", "_private": "p", "from": "f",
                          "2fa": True, "model_config": "m", "Field": "F", "a-b": "dash", "a_b": "under",
                          "code": "123 x", "look": "abc"})
assert pet.date_.isoformat() == "2024-01-02" and pet.private == "p" and pet.from_ == "f"
assert pet.field_2fa is True and pet.model_config_ == "m" and pet.field == "F"
assert pet.a_b2 == "dash" and pet.a_b == "under"
assert pet.quote == 'say "hi"\\ \n\x00 end', repr(pet.quote)
dumped = pet.model_dump(mode="json", by_alias=True)
for key in ["date", "_private", "from", "2fa", "model_config", "Field", "a-b", "a_b", "petType"]:
    assert key in dumped, key
assert Pet.model_fields["code"].metadata[0].pattern == r"^\d{3}\b"
for bad in [{"code": "1234"}, {"look": "xyz"}]:
    try:
        Pet.model_validate({"id": 1, "petType": "x", **bad})
        raise SystemExit(f"accepted {bad}")
    except ValidationError:
        pass
assert Pet.model_validate({"id": 1, "petType": "x", "status": None}).status is None
assert Pet.model_validate({"id": 1, "petType": "x", "status": "1st"}).status is Status.MEMBER_2

animals = TypeAdapter(Animal)
cat = animals.validate_python({"id": 1, "petType": "cat", "meow": True})
dog = animals.validate_python({"id": 2, "petType": "dog", "bark": True})
assert type(cat) is Cat and type(dog) is Dog, (cat, dog)
assert animals.dump_python(cat, mode="json", by_alias=True)["petType"] == "cat"
try:
    animals.validate_python({"id": 3, "petType": "cow"})
    raise SystemExit("accepted an unknown tag")
except ValidationError:
    pass

trees = TypeAdapter(Tree)
assert trees.validate_python({"a": {"b": {}}}) == {"a": {"b": {}}}
try:
    TypeAdapter(Nothing).validate_python(0)
    raise SystemExit("false accepted a value")
except ValidationError:
    pass
assert Holder.model_validate({"err": {"message": "m"}}).err.message == "m"
assert [m.value for m in Weird] == ["a"]

from client.models import Controls, Escaped, Shape, Circle, Square, Model2fa, Model, From, Self, PetStore, PetStore2
assert Controls.model_validate({"mode": "c\x01d"}).mode == "c\x01d"
assert Controls.model_validate({"mode": 'q"uote'}).mode == 'q"uote'
assert [e.value for e in Escaped] == ["x\x00y", "back\\slash", "{brace}"]
shapes = TypeAdapter(Shape)
assert type(shapes.validate_python({'sha"pe': "Circle", "radius": 1})) is Circle
assert type(shapes.validate_python({'sha"pe': "Square", "side": 1})) is Square
assert Model2fa.model_validate({"code": "c"}).code == "c" and Model.model_validate({"bang": "b"}).bang == "b"
assert TypeAdapter(From).validate_python("f") == "f" and TypeAdapter(Self).validate_python(1) == 1
assert PetStore.model_validate({"a": "x"}).a == "x" and PetStore2.model_validate({"b": "y"}).b == "y"
from client.models import Document
doc = Document.model_validate({"date": "2024-01-02T03:04:05Z", "due": "2024-02-03", "str": "s"})
assert doc.due.isoformat() == "2024-02-03" and doc.date_.year == 2024 and doc.str_ == "s"
assert set(doc.model_dump(by_alias=True)) == {"date", "due", "str"}
from client.models import Formats
f = Formats.model_validate({"id": "00000000-0000-0000-0000-000000000000", "at": "2024-01-01T00:00:00Z",
                            "name": "caf\u00e9 (1).txt", "nowhere": "any"})
assert "nowhere" in Formats.model_fields and not Formats.model_fields["nowhere"].metadata
assert str(f.id).startswith("0000") and f.at.year == 2024 and f.name.startswith("caf")
# Fullwidth and ligature names: Python reads identifiers in NFKC, so the
# module is wide.py and the two fields stay apart.
from client.models.wide import Wide
w = Wide.model_validate({"\ufb01le": "s", "file": 2})
assert w.file2 == "s" and w.file == 2, w
print("ok")
)PY";
  const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                       {{"client/__init__.py", ""}}, script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// Every recursive shape imports, rebuilds and validates: mutual objects,
// a recursive object with an enum default, a recursive union used from
// another module and through TypeAdapter, unions inside a recursive alias, a
// dict of itself, a recursive allOf that sorts before its base, and a
// generic envelope inside a recursive alias.
TEST(PyModels, RecursiveShapesImportAndValidate) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/models_recursion/spec.yaml");
  const std::string script = R"PY(
from pydantic import TypeAdapter
from client.models.aaa import Aaa
from client.models import A, Base, Chain, Color, Dict, Forest, Leaf, Node, Thread, Tree, Wrapped, Wrapper

assert A.model_validate({"b": {"a": {}}}).b.a.b is None
node = Node.model_validate({"children": [{"color": "red"}], "peer": {"b": {}}})
assert node.color is Color.GREEN and node.children[0].color is Color.RED
forest = Forest.model_validate({"trees": [{"value": 1}, [{"value": 2}, []]]})
assert isinstance(forest.trees[0], Leaf) and isinstance(forest.trees[1][0], Leaf)
trees = TypeAdapter(Tree)
assert trees.dump_python(trees.validate_python([[{"value": 3}]]), mode="json") == [[{"value": 3}]]
assert TypeAdapter(Chain).validate_python([None, [None, []]]) == [None, [None, []]]
assert TypeAdapter(Dict).validate_python({"x": {"y": {}}}) == {"x": {"y": {}}}
wrapper = Wrapper.model_validate({"next": {"next": {}}})
assert wrapper.next is not None and wrapper.next.next == Wrapper()
assert TypeAdapter(Wrapped).validate_python({"next": {}}) == Wrapper(next=Wrapper())
aaa = Aaa.model_validate({"kids": [{"child": {}}], "child": {"kids": []}})
assert isinstance(aaa, Base) and isinstance(aaa.kids[0], Aaa) and aaa.child.kids == []
thread = TypeAdapter(Thread).validate_python({"items": ["a", {"items": []}]})
assert thread.items[0] == "a", thread
print("ok")
)PY";
  const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                       {{"client/__init__.py", ""}}, script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// A nullable object with members validates an object as its model and null
// as None wherever it is used: a required field (still required), items and
// map values, unions, an alias, both forms of discriminated union, an allOf
// built on it, a generic envelope's instances and a recursion through an
// alias.  So does a nullable allOf whose parts make a class, in each of the
// forms it takes, recursive and as a base; one whose parts make none stays
// a union that admits any value or None.
TEST(PyModels, NullableObjectsDecodeAsModelsOrNone) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/models_nullable/spec.yaml");
  const std::string script = R"PY(
from pydantic import TypeAdapter, ValidationError
from client.models import (Animal, Base, Based, Bird, Cat, Catalog, Dog, Extended, Fish, Grown, Holder, Joined, Loose,
                           Near, NearAlias, NearOrLoose, NullFirst, Odd, OneOrNull, Page, Pet, Ring, RingLink, Sub,
                           TypedExtended)

h = Holder.model_validate({"near": None, "tags": [], "list": [None, {"id": "a"}], "map": {"x": None, "y": {"a": 1}},
                           "either": None, "any": None, "ornull": None, "wrapped": None, "nulled": None,
                           "nested": None, "extended": None})
assert h.near is None and h.list_ == [None, Near(id="a")] and h.map == {"x": None, "y": Loose(a=1)}
assert h.either is None and h.any is None and h.ornull is None and h.wrapped is None and h.nulled is None
assert h.nested is None
h = Holder.model_validate({"near": {"id": "x", "next": {"id": "y"}}, "tags": [], "either": {"id": "z"},
                           "any": {"a": 2}, "ornull": "s", "wrapped": {"id": "w"}, "nulled_part": {"id": "p"},
                           "nested": {"id": "t"}, "extended": None})
assert type(h.near) is Near and type(h.near.next) is Near and h.near.next.id == "y"
assert type(h.either) is Near and h.any == Loose(a=2) and h.ornull == "s" and type(h.wrapped) is Near
assert type(h.nulled_part) is Near and type(h.nested) is Near
for bad in [{"tags": [], "extended": None}, {"near": {"next": None}, "tags": [], "extended": None},
            {"near": 5, "tags": [], "extended": None}, {"near": None, "tags": []},
            {"near": None, "tags": [], "extended": {"extra": 1}}, {"near": None, "tags": [], "extended": 5},
            {"near": None, "tags": [], "extended": None, "extendeds": [{"id": 1}]}]:
    try:
        Holder.model_validate(bad)
        raise SystemExit(f"accepted {bad}")
    except ValidationError:
        pass
for alias in [NearAlias, NearOrLoose]:
    assert TypeAdapter(alias).validate_python(None) is None
    assert type(TypeAdapter(alias).validate_python({"id": "n"})) is Near
pets, animals = TypeAdapter(Pet), TypeAdapter(Animal)
assert pets.validate_python(None) is None and animals.validate_python(None) is None
assert type(pets.validate_python({"kind": "Cat"})) is Cat and type(pets.validate_python({"kind": "Dog"})) is Dog
assert type(animals.validate_python({"kind": "Bird"})) is Bird and type(animals.validate_python({"kind": "Fish"})) is Fish
sub = Sub.model_validate({"a": 1, "b": "x"})
assert isinstance(sub, Loose) and (sub.a, sub.b) == (1, "x")
c = Catalog.model_validate({"first": {"items": [None, {"id": "q"}]}, "rest": [None, {"items": []}]})
assert isinstance(c.first, Page) and c.first.items == [None, Near(id="q")] and c.rest is not None and c.rest[0] is None
assert Catalog.model_validate({"first": None}).first is None
r = Ring.model_validate({"link": {"kids": [None, {"link": None}]}})
assert r.link is not None and r.link.kids == [None, Ring(link=None)]
assert TypeAdapter(RingLink).validate_python(None) is None
h = Holder.model_validate({"near": None, "tags": [], "extended": {"id": "e", "parent": {"id": "p", "parent": None}},
                           "extendeds": [None, {"id": "f"}], "extended_or": {"id": "o"}})
assert type(h.extended) is Extended and isinstance(h.extended, Base) and type(h.extended.parent) is Extended
assert h.extendeds == [None, Extended(id="f")] and type(h.extended_or) is Extended
for cls, value in [(Based, {"id": "b"}), (TypedExtended, {"id": "t", "extra": 1}), (Joined, {"id": "j", "a": 2}),
                   (NullFirst, {"id": "n", "x": "y"}), (OneOrNull, {"id": "o"}), (Grown, {"id": "g", "more": True})]:
    v = cls.model_validate(value)
    assert isinstance(v, Base) and v.model_dump(exclude_unset=True) == value, v
    try:
        cls.model_validate({"extra": 1})
        raise SystemExit(f"{cls.__name__} accepted a value without id")
    except ValidationError:
        pass
assert isinstance(Grown(id="g"), Extended) and isinstance(Joined(id="j"), Loose)
assert TypeAdapter(Odd).validate_python(None) is None
print("ok")
)PY";
  const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                       {{"client/__init__.py", ""}}, script);
  EXPECT_EQ(result.status, 0) << result.output;
}

// An allOf the model holds as nullable (a form no document reading yields
// today) is the allOf's class as well, and its uses admit None.
TEST(PyModels, NullableAllOfKindIsTheClass) {
  ApiModel model = test::load_spec(R"(openapi: 3.1.0
info: {title: T, version: '1'}
paths: {}
components:
  schemas:
    Base: {type: object, required: [id], properties: {id: {type: string}}}
    Kin: {allOf: [{$ref: '#/components/schemas/Base'}], properties: {n: {type: integer}}}
    Holder: {type: object, required: [kin], properties: {kin: {$ref: '#/components/schemas/Kin'}}}
)");
  Schema* kin = model.schemas.find("Kin");
  ASSERT_NE(kin, nullptr);
  TypeKind all = kin->kind;
  kin->kind.v.emplace<kind::Nullable>().inner = std::move(all);
  const auto files = emit_py_models_package(model);
  const auto text_of = [&](std::string_view path) {
    for (const auto& f : files)
      if (f.path == path) return f.contents;
    return std::string();
  };
  EXPECT_NE(text_of("models/kin.py").find("class Kin(Base, BaseModel):"), std::string::npos) << text_of("models/kin.py");
  EXPECT_NE(text_of("models/kin.py").find("    n: int | None = None\n"), std::string::npos);
  EXPECT_NE(text_of("models/holder.py").find("    kin: Kin | None\n"), std::string::npos) << text_of("models/holder.py");
}

// A member that several parts of an allOf declare is what all of them say:
// required when any part requires it, typed by the declaration that narrows
// (a description alone, an allOf written in place, or a bare string beside
// an enum keeps the type before it), one field for two inline parts, and an
// own field where the first base Python takes it from says less than
// another.
TEST(PyModels, RedeclaredMembersKeepWhatEveryPartSays) {
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  const ApiModel model = test::load_spec_file(QUILLMERE_TEST_DATA "/models_all_of/spec.yaml");
  const std::string script = R"PY(
from pydantic import ValidationError
from client.models import Cat, Combo, Kitten, Twice

accepted = [
    (Cat, {"kind": "cat", "name": "Tom"}),
    (Cat, {"kind": "cat", "name": "Tom", "age": 0, "tag": "a"}),
    (Kitten, {"kind": "cat", "name": "Tom", "age": 3}),
    (Combo, {"x": "s"}),
    (Twice, {"x": "s"}),
]
refused = [
    (Cat, {}),
    (Cat, {"kind": "cat"}),
    (Cat, {"kind": "dog", "name": "Tom"}),
    (Cat, {"kind": "cat", "name": 5}),
    (Cat, {"kind": "cat", "name": "Tom", "age": -1}),
    (Cat, {"kind": "cat", "name": "Tom", "tag": "c"}),
    (Cat, {"kind": "cat", "name": "Tom", "owner": 5}),
    (Kitten, {"kind": "cat", "name": "Tom"}),
    (Kitten, {"kind": "cat", "name": "Tom", "age": -1}),
    (Combo, {"y": 1}),
    (Twice, {}),
]
for cls, value in accepted:
    cls.model_validate(value)
for cls, value in refused:
    try:
        cls.model_validate(value)
        raise SystemExit(f"{cls.__name__} accepted {value}")
    except ValidationError:
        pass
assert list(Combo.model_fields) == ["x", "y"]
print("ok")
)PY";
  const auto result = test::run_python(python, emit_py_models_package(model), "client/",
                                       {{"client/__init__.py", ""}}, script);
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
}  // namespace quillmere::python
