#include "types/py_type.h"

#include <gtest/gtest.h>

#include "models_support.h"

namespace quillmere::python {
namespace {

// The type text of a property's schema in a one-schema document.
std::string type_text(const std::string& schema_yaml, std::string* imports = nullptr) {
  const ApiModel model = test::load_spec(
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
      "    Tag: {type: object, properties: {n: {type: string}}}\n"
      "    Holder:\n      type: object\n      properties:\n        p: " +
      schema_yaml + "\n");
  const Schema* holder = model.schemas.find("Holder");
  if (!holder) return "<no model>";
  const PyModelNames names(model);
  const auto& prop = holder->kind.get_if<kind::Object>()->properties.find("p")->schema;
  PyType t = render_py_type_ref(names, prop, false);
  if (imports) {
    imports->clear();
    for (const auto& line : render_py_imports(t.imports)) *imports += line + ";";
    for (const auto& n : t.imports.model_names) *imports += "model " + n + ";";
  }
  return t.text;
}

TEST(PyTypes, InlineKinds) {
  struct Case {
    std::string schema, text, imports;
  };
  const Case cases[] = {
      {"{type: boolean}", "bool", ""},
      {"{type: integer, minimum: 1}", "int", ""},
      {"{type: number}", "float", ""},
      {"{type: string, format: date-time}", "datetime", "from datetime import datetime;"},
      {"{type: string, format: duration}", "timedelta", "from datetime import timedelta;"},
      {"{type: string, format: uuid}", "UUID", "from uuid import UUID;"},
      {"{type: string, format: binary}", "bytes", ""},
      {"{type: string, format: email}", "str", ""},
      {"{type: array, items: {$ref: '#/components/schemas/Tag'}}", "list[Tag]", "model Tag;"},
      {"{type: object, additionalProperties: {type: integer}}", "dict[str, int]", ""},
      {"{type: boolean, enum: [true, false]}", "Literal[True, False]", "from typing import Literal;"},
      {"{type: string, enum: [a, \"b\\\"c\", \"\\u0000\"]}", "Literal[\"a\", \"b\\\"c\", \"\\x00\"]",
       "from typing import Literal;"},
      {"{oneOf: [{type: string}, {type: 'null'}]}", "str | None", ""},
      {"{oneOf: [{type: 'null'}, {type: string}]}", "str | None", ""},
      {"{oneOf: [{type: 'null'}]}", "None", ""},
      {"{anyOf: [{$ref: '#/components/schemas/Tag'}, {$ref: '#/components/schemas/Tag'}, {type: integer}]}",
       "Tag | int", "model Tag;"},
      {"{allOf: [{type: object}, {type: object}]}", "Any", "from typing import Any;"},
      {"{type: array, prefixItems: []}", "tuple[()]", ""},
      {"{type: array, prefixItems: [{type: string}, {type: integer}]}", "tuple[str, int]", ""},
      {"{}", "Any", "from typing import Any;"},
      {"false", "Annotated[int, Field(gt=0, lt=0)]", "from pydantic import Field;from typing import Annotated;"},
  };
  for (const auto& c : cases) {
    std::string imports;
    EXPECT_EQ(type_text(c.schema, &imports), c.text) << c.schema;
    EXPECT_EQ(imports, c.imports) << c.schema;
  }
}

// N, M and A are None at run time (N: TypeAlias = None), U admits nothing
// else: a union of such members is written once, by its first name, since
// None | None fails wherever Python evaluates it; a member left out is not
// imported.  "@X" below stands for a reference to X.
TEST(PyTypes, UnionsOfNoneAreWrittenOnce) {
  struct Case {
    std::string schema, text, imports;
  };
  const Case cases[] = {
      {"{anyOf: [@N, {type: 'null'}]}", "N", "N"},
      {"{oneOf: [@N, {type: 'null'}]}", "N", "N"},
      {"{anyOf: [{type: 'null'}, @A]}", "A", "A"},
      {"{anyOf: [@N, @N]}", "N", "N"},
      {"{oneOf: [@N, @M, {type: 'null'}]}", "N", "N"},
      {"{anyOf: [@U, @N]}", "U", "U"},
      {"{anyOf: [{anyOf: [@N, {type: 'null'}]}, @M]}", "N", "N"},
      {"{type: array, items: {anyOf: [@M, {type: 'null'}]}}", "list[M]", "M"},
      {"{type: object, additionalProperties: {oneOf: [@N, @N]}}", "dict[str, N]", "N"},
      // Beside other members one such name is enough.
      {"{anyOf: [@N, @M, {type: string}]}", "N | str", "N"},
      // As before: None alone, one name beside null and other members, one
      // beside other members.
      {"{anyOf: [{type: 'null'}, {type: 'null'}]}", "None", ""},
      {"{anyOf: [{type: string}, @N, {type: 'null'}]}", "str | N | None", "N"},
      {"{anyOf: [@N, {type: string}]}", "N | str", "N"},
  };
  for (const Case& c : cases) {
    std::string spec =
        "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
        "    N: {type: 'null'}\n    M: {const: null}\n    A: @N\n    U: {anyOf: [@N, {type: 'null'}]}\n"
        "    Holder: {type: object, properties: {p: " + c.schema + "}}\n";
    for (std::size_t at; (at = spec.find('@')) != std::string::npos;)
      spec.replace(at, 2, "{$ref: '#/components/schemas/" + spec.substr(at + 1, 1) + "'}");
    const ApiModel model = test::load_spec(spec);
    const PyModelNames names(model);
    const auto& p = model.schemas.find("Holder")->kind.get_if<kind::Object>()->properties.find("p")->schema;
    const PyType t = render_py_type_ref(names, p, false);
    std::string imports;
    for (const auto& n : t.imports.model_names) imports += n;
    EXPECT_EQ(t.text, c.text) << c.schema;
    EXPECT_EQ(imports, c.imports) << c.schema;
    EXPECT_TRUE(t.imports.modules.empty()) << c.schema;
  }
}

TEST(PyTypes, NamedReferencesAndImports) {
  const ApiModel model = test::load_spec(
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
      "    Tag: {type: object}\n    Status: {type: string, enum: [a, null]}\n");
  const PyModelNames names(model);
  EXPECT_EQ(render_py_named_type(names, "Tag", false).text, "Tag");
  EXPECT_EQ(render_py_named_type(names, "Tag", true).text, "\"Tag\"");
  // null is no member of the enum class; a use of the class admits None.
  EXPECT_EQ(render_py_named_type(names, "Status", false).text, "Status | None");

  PyImports imports;
  py_imports_add(imports, "typing", "Union");
  py_imports_add(imports, "pydantic", "Field");
  py_imports_add(imports, "typing", "TypeAlias");
  py_imports_add(imports, "typing", "TypeAlias");
  EXPECT_EQ(render_py_imports(imports),
            (std::vector<std::string>{"from pydantic import Field", "from typing import TypeAlias, Union"}));
  EXPECT_TRUE(render_py_imports(PyImports{}).empty());
}

// One name per schema: the case conversions where they give a usable,
// unique name (the first schema that wants a name keeps it), else a valid
// one; files and imports share it.
TEST(PyTypes, ModelNames) {
  const ApiModel model = test::load_spec(
      "openapi: 3.1.0\ninfo: {title: T, version: '1'}\npaths: {}\ncomponents:\n  schemas:\n"
      "    Error_400: {type: string}\n    2FA: {type: string}\n    '!!!': {type: string}\n"
      "    import: {type: string}\n    None: {type: string}\n    Client: {type: string}\n"
      "    Any: {type: string}\n    pet_store: {type: string}\n    PetStore: {type: string}\n"
      "    PetStore2: {type: string}\n    List: {type: string}\n"
      "    Datetime: {type: string}\n    DateTime: {type: string}\n");
  const PyModelNames names(model);
  struct Case {
    const char* schema;
    const char* class_name;
    const char* module;
  };
  const Case cases[] = {
      {"Error_400", "Error400", "error_400"}, {"2FA", "Model2fa", "model_2fa"},
      {"!!!", "Model", "model"},              {"import", "Import", "import_"},
      {"None", "None_", "none"},              {"Client", "ClientModel", "client"},
      {"Any", "AnyModel", "any"},             {"pet_store", "PetStore", "pet_store"},
      {"PetStore", "PetStore3", "pet_store3"}, {"PetStore2", "PetStore2", "pet_store2"},
      // A module is never named as a type the models write.
      {"List", "List", "list_"},              {"Datetime", "Datetime", "datetime_"},
      {"DateTime", "DateTime", "date_time"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names.class_name(c.schema), c.class_name) << c.schema;
    EXPECT_EQ(names.module_name(c.schema), c.module) << c.schema;
    EXPECT_EQ(names.module_of_class(c.class_name), c.module) << c.schema;
  }
}

}  // namespace
}  // namespace quillmere::python
