/*
 * Tests of the Python API modules the emitter writes: group module and class names, merging of
 * tags, parameter names, path expressions and their segment checks, method names, model imports,
 * null bodies, and names in Python's NFKC form. The helpers parse an OpenAPI document from YAML,
 * load it as an ApiModel, emit the runtime files under the package name "client" and pick out one
 * api/{module}.py. Most tests search the emitted text for exact whole lines. One test compares a
 * golden tree, and the last one can also run the generated package under a real Python.
 */
#include "operations/api_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/runtime.h"
#include "models_support.h"
#include "quillmere/core/load.h"
#include "quillmere/core/yaml.h"
#include "quillmere/python/emit.h"
#include "quillmere/testing/golden.h"

namespace quillmere::python {
namespace {

// Parses YAML text and loads it with default load options. Failures are recorded through EXPECT
// with the error's display text, so the calling test reports why its model is missing.
ApiModel load(std::string_view text) {
  auto doc = parse_document(text);
  EXPECT_TRUE(doc.has_value()) << doc.error();
  auto loaded = load_named_model(std::move(doc).value(), {});
  EXPECT_TRUE(loaded.has_value()) << loaded.error().display();
  return std::move(loaded).value().model;
}

// Reads a spec file from disk and loads it like inline text.
ApiModel load_file(const std::string& path) {
  return load(testing::read_text_file(path));
}

// Every emission here uses the package name "client": the Python script in the last test imports
// from client, and the golden tree is written for it.
PythonOptions options() {
  PythonOptions o;
  o.package_name = "client";
  return o;
}

// Emits the runtime files anew on each call and returns the contents of api/{module}.py. When no
// file has that path it records a failure and returns an empty string, so the text searches that
// follow fail and print the text instead of passing.
std::string module_text(const ApiModel& model, std::string_view module) {
  auto files = emit_py_runtime_files(model, options());
  EXPECT_TRUE(files.has_value()) << files.error().display();
  for (const GeneratedFile& f : *files)
    if (f.path == "api/" + std::string(module) + ".py") return f.contents;
  ADD_FAILURE() << "no module " << module;
  return "";
}

// API modules with every kind of parameter, and the _client.py and
// __init__.py composed around them.
TEST(PyApiModule, EveryParameterKindGolden) {
  // QUILLMERE_TEST_DATA is pasted in front of the literal as a string. The directory holds
  // spec.yaml and the expected tree.
  const std::string dir = QUILLMERE_TEST_DATA "/api_module";
  const ApiModel model = load_file(dir + "/spec.yaml");
  auto files = emit_py_runtime_files(model, options());
  ASSERT_TRUE(files.has_value()) << files.error().display();
  // Only the api/ modules, _client.py and __init__.py go into the tree, so changes to the other
  // emitted files leave this golden alone.
  std::vector<testing::TreeFile> tree;
  for (const GeneratedFile& f : *files) {
    if (f.path.starts_with("api/") || f.path == "_client.py" || f.path == "__init__.py")
      tree.emplace_back(f.path, f.contents);
  }
  // Compares each collected file with its counterpart under expected.
  testing::expect_golden_tree(dir + "/expected", tree);
  // Deterministic: a second emission is byte-identical.
  EXPECT_EQ(*files, *emit_py_runtime_files(model, options()));
}

TEST(PyApiModule, GroupNames) {
  struct Case {
    const char* group;
    const char* module;
    const char* class_name;
  };
  // Module and class names come from the same tag in different ways. "import" is a keyword as a
  // module name but ImportApi is fine as a class. "2FA" gets "tag_" in front of its module name
  // and "Tag" in front of its class name. "!!!" converts to nothing and falls back to "tag".
  // Letters outside ASCII are kept as they are.
  const Case cases[] = {
      {"Pet Store", "pet_store", "PetStoreApi"},
      {"pets", "pets", "PetsApi"},
      {"default", "default", "DefaultApi"},
      {"import", "import_", "ImportApi"},  // keywords
      {"from", "from_", "FromApi"},
      {"2FA", "tag_2fa", "Tag2faApi"},     // a leading digit
      {"!!!", "tag", "TagApi"},            // nothing left after conversion
      {"Ünïcode tag", "ünïcode_tag", "ÜnïcodeTagApi"},
  };
  // Each case checks both names; the group text streamed on failure tells which case broke.
  for (const Case& c : cases) {
    EXPECT_EQ(py_api_module_name(c.group), c.module) << c.group;
    EXPECT_EQ(py_api_class_name(c.group), c.class_name) << c.group;
  }
}

// "Pets" and "pets" both give the module pets, "pet-store" and "PET_STORE" both give pet_store, /d
// has no tag, and /e lists a second tag. The schema PetStoreApi takes that class name before any
// group can.
constexpr std::string_view kGroups = R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /a: {get: {operationId: a, tags: [Pets], responses: {'204': {description: x}}}}
  /b: {get: {operationId: b, tags: [pets], responses: {'204': {description: x}}}}
  /c: {get: {operationId: c, tags: [pet-store], responses: {'204': {description: x}}}}
  /d: {get: {operationId: d, responses: {'204': {description: x}}}}
  /e: {get: {operationId: e, tags: [PET_STORE, other], responses: {'204': {description: x}}}}
  /f: {get: {operationId: f, tags: [pets_api], responses: {'204': {description: x}}}}
components:
  schemas:
    PetStoreApi: {type: string}
)";

// Tags whose module names are equal share one module, so no operation is
// lost to a second file at the same path; class names never repeat one
// another or a model class.
TEST(PyApiModule, GroupsMergeByModuleName) {
  // The groups get a names table so their class names can avoid the model's classes.
  const ApiModel model = load(kGroups);
  const auto groups = group_operations_by_tag(model, PyModelNames(model));
  // Four groups and no fifth for "other": the expected groups below show /e only under pet_store,
  // the group of its first tag.
  ASSERT_EQ(groups.size(), 4u);
  const auto ids = [](const PyTagGroup& g) {
    std::vector<std::string> out;
    for (const Operation* op : g.operations) out.push_back(op->id);
    return out;
  };
  // Groups come in the order of their first operation (a, c, d, f), and a merged group keeps the
  // spelling of the tag that made it, "Pets" and not "pets".
  EXPECT_EQ(groups[0].name, "Pets");
  EXPECT_EQ(groups[0].module, "pets");
  EXPECT_EQ(groups[0].class_name, "PetsApi");
  EXPECT_EQ(ids(groups[0]), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(groups[1].module, "pet_store");
  EXPECT_EQ(groups[1].class_name, "PetStoreApi2");  // the model class keeps PetStoreApi
  EXPECT_EQ(ids(groups[1]), (std::vector<std::string>{"c", "e"}));
  EXPECT_EQ(groups[2].module, "default");
  // The module pets_api is its own group. Its class is the module's camel case with "Api"
  // appended, giving PetsApiApi, which nothing else holds.
  EXPECT_EQ(groups[3].module, "pets_api");
  EXPECT_EQ(groups[3].class_name, "PetsApiApi");
}

TEST(PyApiModule, MethodNameCollisionIsAnError) {
  // listPets and list_pets both become list_pets in snake case, and their tags pets and Pets merge
  // into api/pets.py, so the module would define the method twice. listPets2 sits under another
  // tag and plays no part.
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /a: {get: {operationId: listPets, tags: [pets], responses: {'204': {description: x}}}}
  /b: {get: {operationId: list_pets, tags: [Pets], responses: {'204': {description: x}}}}
  /c: {get: {operationId: listPets2, tags: [other], responses: {'204': {description: x}}}}
)");
  auto files = emit_py_runtime_files(model, options());
  ASSERT_FALSE(files.has_value());
  EXPECT_EQ(files.error().display(),
            "invalid configuration: operation-name collision in api/pets.py: list_pets() defined "
            "more than once");
  // The collision is a configuration error, reported with exit code 2.
  EXPECT_EQ(files.error().exit_code(), 2);
}

// Names chosen to clash: a keyword (from), builtins (str, int), two names equal after casing (a,
// A), self, "body" beside a request body, names with no identifier left ($$) or a leading digit
// (9lives), and encode. /plain has the same query names without a body or an int in its response.
constexpr std::string_view kOddNames = R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /x/{from}/{str}/{a}/{A}:
    post:
      operationId: odd
      parameters:
        - {name: from, in: path, required: true, schema: {type: string}}
        - {name: str, in: path, required: true, schema: {type: string}}
        - {name: a, in: path, required: true, schema: {type: string}}
        - {name: A, in: path, required: true, schema: {type: string}}
        - {name: self, in: query, schema: {type: string}}
        - {name: body, in: query, required: true, schema: {type: string}}
        - {name: '$$', in: query, schema: {type: string}}
        - {name: 9lives, in: header, schema: {type: string}}
        - {name: int, in: header, schema: {type: string}}
        - {name: encode, in: header, schema: {type: string}}
      requestBody: {content: {application/json: {schema: {type: string}}}}
      responses:
        '200': {description: ok, content: {application/json: {schema: {type: array, items: {type: integer}}}}}
  /plain:
    get:
      operationId: plain
      parameters:
        - {name: body, in: query, schema: {type: string}}
        - {name: int, in: query, schema: {type: string}}
      responses: {'204': {description: x}}
)";

// Parameter names are identifiers, unique in their method, and never hide a
// name the method's own code evaluates (quote, str, encode, body, the types
// of the response); other names keep their plain snake_case form.
TEST(PyApiModule, ParameterNames) {
  const ApiModel model = load(kOddNames);
  const PyModelNames names(model);
  // Path parameters come first in path order, then the request body, then the other parameters.
  // The request body takes "body", so the query parameter becomes body2. "$$" leaves nothing and
  // becomes "param", and "9lives" becomes "param_9lives". str and int get 2 because the method's
  // code uses str and its response list[int] uses int. A follows a, so it gets a2.
  EXPECT_EQ(py_signature_names(model.operations[0], names),
            (std::vector<std::string>{"self", "from_", "str2", "a", "a2", "body", "body2",
                                      "self2", "param", "param_9lives", "int2", "encode2"}));
  // Without a request body or an int in its types, /plain keeps the names "body" and "int".
  EXPECT_EQ(py_signature_names(model.operations[1], names),
            (std::vector<std::string>{"self", "body", "int"}));
  const std::string text = module_text(model, "default");
  // Path parameters and the body are positional. Everything after "*" is keyword-only: the
  // required body2 has no default, and each optional parameter is "T | None = None".
  EXPECT_NE(text.find("    async def odd(self, from_: str, str2: str, a: str, a2: str, body: str, *, "
                      "body2: str, self2: str | None = None, param: str | None = None, "
                      "param_9lives: str | None = None, int2: str | None = None, "
                      "encode2: str | None = None) -> list[int]:\n"),
            std::string::npos)
      << text;
  // The dict keys stay the spec's names as sent ("$$", "9lives"), and the values are the Python
  // names chosen above.
  EXPECT_NE(text.find("            params={\"self\": self2, \"body\": body2, \"$$\": param},\n"
                      "            headers={\"9lives\": param_9lives, \"int\": int2, \"encode\": "
                      "encode2},\n"),
            std::string::npos)
      << text;
}

// The path literal's value is the spec's path as it is sent: only
// placeholders of path parameters are filled in, a backslash is encoded.
TEST(PyApiModule, PathExpressionEscapes) {
  // The first path mixes real placeholders ({id}) with braces that name no parameter ({other}, an
  // unclosed "{id"), quotes and a backslash. The second has no parameter at all.
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  '/a/{id}/{other}\/"q"{id}x{id':
    get:
      operationId: withParam
      parameters: [{name: id, in: path, required: true, schema: {type: string}}]
      responses: {'204': {description: x}}
  '/b/{other}/"q"\':
    get:
      operationId: withoutParam
      responses: {'204': {description: x}}
)");
  const std::string text = module_text(model, "default");
  // Only {id} becomes a quote(...) hole. The other braces are doubled so the f-string keeps them
  // literally, the backslash becomes %5C and the quotes are escaped. Splitting the path on "/"
  // gives "", "a", "{id}", "{other}\", "\"q\"{id}x{id": the value-holding segments are at 2 and 4,
  // hence {2: "id", 4: "id"}.
  EXPECT_NE(text.find("            checked_path(f\"/a/{quote(str(id), safe='')}/{{other}}%5C/\\\"q\\\""
                      "{quote(str(id), safe='')}x{{id\", {2: \"id\", 4: \"id\"}),\n"),
            std::string::npos)
      << text;
  // With no value in it, the path is a plain string with single braces, and checked_path is not
  // used.
  EXPECT_NE(text.find("            \"/b/{other}/\\\"q\\\"%5C\",\n"), std::string::npos) << text;
}

// A path goes through checked_path when one of its segments holds a value,
// whatever the values' types and the text beside them: the index of each
// such segment in path.split("/") names the first parameter in it.
// Segments without a value, and what follows "?", are not checked.
// Backslashes, spaces, control characters and a "%" that begins no escape
// are percent-encoded wherever they stand.  Lists and objects go through
// path_text.
TEST(PyApiModule, PathSegmentChecks) {
  // One operation per case: scalar types, formats and enums, text beside a value in a segment, two
  // values in one segment, lists and objects, a "?" in the path, a parameter named with a space,
  // control characters and "%".
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /s/{a}: {get: {operationId: s, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /i/{a}: {get: {operationId: i, parameters: [{name: a, in: path, required: true, schema: {type: integer}}], responses: {'204': {description: x}}}}
  /u/{a}: {get: {operationId: u, parameters: [{name: a, in: path, required: true, schema: {type: string, format: uuid}}], responses: {'204': {description: x}}}}
  /t/{a}: {get: {operationId: t, parameters: [{name: a, in: path, required: true, schema: {type: string, format: date-time}}], responses: {'204': {description: x}}}}
  /j/{a}.json: {get: {operationId: j, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /d/{a}.: {get: {operationId: d, parameters: [{name: a, in: path, required: true, schema: {type: integer}}], responses: {'204': {description: x}}}}
  /x/...{a}: {get: {operationId: x, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /two/{a}{b}/{c}: {get: {operationId: two, parameters: [{name: a, in: path, required: true, schema: {type: integer}}, {name: b, in: path, required: true, schema: {type: integer}}, {name: c, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /e/{a}/{b}: {get: {operationId: e, parameters: [{name: a, in: path, required: true, schema: {type: string, enum: [x, y]}}, {name: b, in: path, required: true, schema: {type: string, enum: [x, '..']}}], responses: {'204': {description: x}}}}
  /l/{a}/{b}/{c}: {get: {operationId: l, parameters: [{name: a, in: path, required: true, schema: {type: array, items: {type: integer}}}, {name: b, in: path, required: true, schema: {type: array, items: {type: string}}}, {name: c, in: path, required: true, schema: {type: object, properties: {k: {type: string}}}}], responses: {'204': {description: x}}}}
  /q/{a}?x={b}: {get: {operationId: q, parameters: [{name: a, in: path, required: true, schema: {type: string}}, {name: b, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /p?x={a}: {get: {operationId: p, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /w/{a b}: {get: {operationId: w, parameters: [{name: a b, in: path, required: true, schema: {$ref: '#/components/schemas/Id'}}], responses: {'204': {description: x}}}}
  "/k/{a}\\{b}\t/x\\y\t/{c}\n  ": {get: {operationId: k, parameters: [{name: a, in: path, required: true, schema: {type: string}}, {name: b, in: path, required: true, schema: {type: string}}, {name: c, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  /z/{a}%2E: {get: {operationId: z, parameters: [{name: a, in: path, required: true, schema: {type: integer}}], responses: {'204': {description: x}}}}
  /pc/%{a}.;v=1: {get: {operationId: pc, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
  "/m/{a}/lit ": {get: {operationId: m, parameters: [{name: a, in: path, required: true, schema: {type: string}}], responses: {'204': {description: x}}}}
components:
  schemas:
    Id: {type: string}
)");
  const std::string text = module_text(model, "default");
  // Plain strings and integers use str(). Date-time, enums and the named Id go through wire_text,
  // and lists and objects through path_text. In "/two/{a}{b}/{c}" the segments are "", "two",
  // "{a}{b}", "{c}", so only a (at 2) and c (at 3) are named. "/p?x={a}" holds its value only
  // after "?", so it gets no checked_path. "%2E" is kept as an escape, while "%{" begins none and
  // becomes "%25". The parameter "a b" is a_b in Python and "a b" in the map.
  const std::vector<std::string> lines = {
      R"(checked_path(f"/s/{quote(str(a), safe='')}", {2: "a"}),)",
      R"(checked_path(f"/i/{quote(str(a), safe='')}", {2: "a"}),)",
      R"(checked_path(f"/u/{quote(str(a), safe='')}", {2: "a"}),)",
      R"(checked_path(f"/t/{quote(wire_text(a), safe='')}", {2: "a"}),)",
      R"(checked_path(f"/j/{quote(str(a), safe='')}.json", {2: "a"}),)",
      R"(checked_path(f"/d/{quote(str(a), safe='')}.", {2: "a"}),)",
      R"(checked_path(f"/x/...{quote(str(a), safe='')}", {2: "a"}),)",
      R"(checked_path(f"/z/{quote(str(a), safe='')}%2E", {2: "a"}),)",
      R"(checked_path(f"/two/{quote(str(a), safe='')}{quote(str(b), safe='')}/{quote(str(c), safe='')}", {2: "a", 3: "c"}),)",
      R"(checked_path(f"/e/{quote(wire_text(a), safe='')}/{quote(wire_text(b), safe='')}", {2: "a", 3: "b"}),)",
      R"(checked_path(f"/l/{path_text(a)}/{path_text(b)}/{path_text(c)}", {2: "a", 3: "b", 4: "c"}),)",
      R"(checked_path(f"/q/{quote(str(a), safe='')}?x={quote(str(b), safe='')}", {2: "a"}),)",
      R"(f"/p?x={quote(str(a), safe='')}",)",
      R"(checked_path(f"/w/{quote(wire_text(a_b), safe='')}", {2: "a b"}),)",
      R"(checked_path(f"/k/{quote(str(a), safe='')}%5C{quote(str(b), safe='')}%09/x%5Cy%09/{quote(str(c), safe='')}%0A%20%20", {2: "a", 4: "c"}),)",
      R"(checked_path(f"/m/{quote(str(a), safe='')}/lit%20", {2: "a"}),)",
      R"(checked_path(f"/pc/%25{quote(str(a), safe='')}.;v=1", {2: "a"}),)",
  };
  // Each expected line is searched with its indentation and the line breaks around it, so it must
  // stand as a whole line and not as part of a longer one.
  for (const std::string& line : lines)
    EXPECT_NE(text.find("\n            " + line + "\n"), std::string::npos) << line << "\n" << text;
  // The helpers used are imported in one line, in byte order.
  EXPECT_NE(text.find("from .._serde import checked_path, path_text, wire_text\n"), std::string::npos) << text;
}

// Operation ids that casing leaves unusable as method names still give
// methods Python can parse.
TEST(PyApiModule, MethodNamesAreIdentifiers) {
  // One operation id starts with a digit, one is a keyword, and one differs between the two
  // casings.
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /a: {get: {operationId: 5476365e031f, responses: {'204': {description: x}}}}
  /b: {get: {operationId: import, responses: {'204': {description: x}}}}
  /c: {get: {operationId: getPet, responses: {'204': {description: x}}}}
)");
  // In both namings the digit-led id gets "op_" in front and the keyword gets "_" after it; only
  // getPet shows the casing.
  const std::vector<std::pair<MethodNaming, std::vector<std::string>>> cases = {
      {MethodNaming::SnakeCase, {"op_5476365e031f", "import_", "get_pet"}},
      {MethodNaming::CamelCase, {"op_5476365e031f", "import_", "getPet"}},
  };
  for (const auto& [naming, expected] : cases) {
    PythonOptions o = options();
    o.method_naming = naming;
    std::vector<std::string> names;
    for (const Operation& op : model.operations) names.push_back(py_method_name(op, o).value());
    EXPECT_EQ(names, expected);
  }
  // An operation with no parameters and only a 204 response gives a method that takes only self
  // and returns None.
  EXPECT_NE(module_text(model, "default").find("    async def op_5476365e031f(self) -> None:\n"),
            std::string::npos);
}

// A model is imported from the module it lives in: Error_400 is the class
// Error400 in models/error_400.py.
TEST(PyApiModule, ModelsImportedFromTheirFiles) {
  // Error_400 gives the class Error400 and the module error_400, and the import must name both.
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /a:
    get:
      operationId: getA
      responses:
        '200': {description: ok, content: {application/json: {schema: {$ref: '#/components/schemas/Error_400'}}}}
components:
  schemas:
    Error_400: {type: object, properties: {code: {type: integer}}}
)");
  EXPECT_NE(module_text(model, "default").find("\nfrom ..models.error_400 import Error400\n"),
            std::string::npos);
}

// The methods of a module whose call says null_body=True, in order.
std::vector<std::string> null_body_methods(const std::string& text) {
  // Scans from one method header to the next. The name starts 14 characters after each header, the
  // length of "    async def ", and ends at "(". A flag found before the next header (or anywhere
  // after the last header, where next is npos) belongs to this method. Moving `at` to `name` steps
  // past the header just read.
  std::vector<std::string> out;
  std::size_t at = 0;
  while ((at = text.find("    async def ", at)) != std::string::npos) {
    const std::size_t name = at + 14;
    const std::size_t next = text.find("    async def ", name);
    const std::size_t found = text.find("\n            null_body=True,\n", name);
    if (found < next) out.push_back(text.substr(name, text.find('(', name) - name));
    at = name;
  }
  return out;
}

// Bodies by the way their type admits null; a required one among them sends
// None as null.  "yes_*" methods carry null_body=True, "no_*" do not.
constexpr std::string_view kNullBodies30 = R"(
openapi: 3.0.3
info: {title: t, version: '1'}
paths:
  /1: {post: {operationId: yes_nullable_object, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NObj'}}}}, responses: {'204': {description: x}}}}
  /2: {post: {operationId: no_optional_nullable_object, requestBody: {content: {application/json: {schema: {$ref: '#/components/schemas/NObj'}}}}, responses: {'204': {description: x}}}}
  /3: {post: {operationId: no_said_optional, requestBody: {required: false, content: {application/json: {schema: {$ref: '#/components/schemas/NObj'}}}}, responses: {'204': {description: x}}}}
  /4: {post: {operationId: yes_nullable_beside_ref, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Filter', nullable: true}}}}, responses: {'204': {description: x}}}}
  /5: {post: {operationId: no_plain_object, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Filter'}}}}, responses: {'204': {description: x}}}}
  /6: {post: {operationId: yes_alias_of_nullable_object, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/AliasN'}}}}, responses: {'204': {description: x}}}}
  /7: {post: {operationId: yes_nullable_string_alias, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NStr'}}}}, responses: {'204': {description: x}}}}
  /8: {post: {operationId: yes_untyped, requestBody: {required: true, content: {application/json: {schema: {}}}}, responses: {'204': {description: x}}}}
  /9: {post: {operationId: yes_named_untyped, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Anything'}}}}, responses: {'204': {description: x}}}}
  /10: {post: {operationId: yes_nullable_all_of_class, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NAll'}}}}, responses: {'204': {description: x}}}}
  /11: {post: {operationId: yes_alias_of_nullable_all_of, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/AliasNAll'}}}}, responses: {'204': {description: x}}}}
  /12: {post: {operationId: yes_union_with_nullable_alias, requestBody: {required: true, content: {application/json: {schema: {anyOf: [{$ref: '#/components/schemas/Filter'}, {$ref: '#/components/schemas/NStr'}]}}}}, responses: {'204': {description: x}}}}
  /13: {post: {operationId: no_class_on_a_nullable_base, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/OnNObj'}}}}, responses: {'204': {description: x}}}}
  /14: {post: {operationId: yes_enum_listing_null, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NKind'}}}}, responses: {'204': {description: x}}}}
  /15: {post: {operationId: no_enum, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Kind'}}}}, responses: {'204': {description: x}}}}
  /16: {post: {operationId: no_list_of_nullables, requestBody: {required: true, content: {application/json: {schema: {type: array, items: {type: integer, nullable: true}}}}}, responses: {'204': {description: x}}}}
  /17: {post: {operationId: yes_nullable_list, requestBody: {required: true, content: {application/json: {schema: {type: array, items: {type: integer}, nullable: true}}}}, responses: {'204': {description: x}}}}
components:
  schemas:
    Filter: {type: object, properties: {a: {type: integer}}}
    Other: {type: object, properties: {b: {type: integer}}}
    NObj: {type: object, nullable: true, properties: {a: {type: integer}}}
    AliasN: {$ref: '#/components/schemas/NObj'}
    NStr: {type: string, nullable: true}
    Anything: {}
    NAll: {allOf: [{$ref: '#/components/schemas/Filter'}, {$ref: '#/components/schemas/Other'}], nullable: true}
    AliasNAll: {$ref: '#/components/schemas/NAll'}
    OnNObj: {allOf: [{$ref: '#/components/schemas/NObj'}, {type: object, properties: {c: {type: integer}}}]}
    NKind: {type: string, enum: [a, b, null], nullable: true}
    Kind: {type: string, enum: [a, b]}
)";

// The same check written the 3.1 way: type lists with 'null', anyOf with a null member, a named
// null, and aliases and unions reaching a nullable member. As above, "yes_" methods carry
// null_body=True and "no_" ones do not.
constexpr std::string_view kNullBodies31 = R"(
openapi: 3.1.0
info: {title: t, version: '1'}
paths:
  /1: {post: {operationId: yes_object_or_null, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NObj'}}}}, responses: {'204': {description: x}}}}
  /2: {post: {operationId: no_optional_object_or_null, requestBody: {content: {application/json: {schema: {$ref: '#/components/schemas/NObj'}}}}, responses: {'204': {description: x}}}}
  /3: {post: {operationId: yes_any_of_ref_and_null, requestBody: {required: true, content: {application/json: {schema: {anyOf: [{$ref: '#/components/schemas/Filter'}, {type: 'null'}]}}}}, responses: {'204': {description: x}}}}
  /4: {post: {operationId: no_optional_any_of_ref_and_null, requestBody: {content: {application/json: {schema: {anyOf: [{$ref: '#/components/schemas/Filter'}, {type: 'null'}]}}}}, responses: {'204': {description: x}}}}
  /5: {post: {operationId: yes_null, requestBody: {required: true, content: {application/json: {schema: {type: 'null'}}}}, responses: {'204': {description: x}}}}
  /6: {post: {operationId: yes_named_null, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Nothing'}}}}, responses: {'204': {description: x}}}}
  /7: {post: {operationId: yes_string_or_null_alias, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/NStr'}}}}, responses: {'204': {description: x}}}}
  /8: {post: {operationId: yes_alias_of_alias, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/AliasNStr'}}}}, responses: {'204': {description: x}}}}
  /9: {post: {operationId: yes_named_union_with_nullable_member, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/U'}}}}, responses: {'204': {description: x}}}}
  /10: {post: {operationId: no_named_union, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/V'}}}}, responses: {'204': {description: x}}}}
  /11: {post: {operationId: yes_all_of_of_two_in_place, requestBody: {required: true, content: {application/json: {schema: {allOf: [{$ref: '#/components/schemas/Filter'}, {type: object, properties: {z: {type: integer}}}]}}}}, responses: {'204': {description: x}}}}
  /12: {post: {operationId: no_all_of_class, requestBody: {required: true, content: {application/json: {schema: {$ref: '#/components/schemas/Both'}}}}, responses: {'204': {description: x}}}}
  /13: {post: {operationId: no_string, requestBody: {required: true, content: {application/json: {schema: {type: string}}}}, responses: {'204': {description: x}}}}
components:
  schemas:
    Filter: {type: object, properties: {a: {type: integer}}}
    NObj: {type: [object, 'null'], properties: {a: {type: integer}}}
    Nothing: {type: 'null'}
    NStr: {type: [string, 'null']}
    AliasNStr: {$ref: '#/components/schemas/NStr'}
    U: {oneOf: [{type: integer}, {$ref: '#/components/schemas/AliasNStr'}]}
    V: {oneOf: [{type: integer}, {$ref: '#/components/schemas/Filter'}]}
    Both: {allOf: [{$ref: '#/components/schemas/Filter'}, {type: object, properties: {z: {type: integer}}}]}
)";

// Which methods send None as the body null: a required body whose type as
// written admits None, through the names it refers to, and no other.
TEST(PyApiModule, RequiredBodiesThatAdmitNoneSendNull) {
  // The expected list keeps model order, the order in which the methods stand in the module. An
  // optional body never carries the flag, even when its type admits None, as the "no_optional_*"
  // operations show.
  for (const std::string_view doc : {kNullBodies30, kNullBodies31}) {
    const ApiModel model = load(doc);
    std::vector<std::string> expected;
    for (const Operation& op : model.operations)
      if (op.id.starts_with("yes_")) expected.push_back(op.id);
    const std::string text = module_text(model, "default");
    EXPECT_EQ(null_body_methods(text), expected) << text;
    // The flag stands right after the body it is about.
    EXPECT_NE(text.find("            json_body=encode(body),\n            null_body=True,\n"), std::string::npos);
  }
}

// Python reads identifiers in NFKC: a fullwidth or ligature tag must give the
// file its import looks for, names Python takes as equal ("ｐｅｔｓ" and
// "pets", a parameter "ｌｉｍｉｔ" beside "limit", the schema "ＰｅｔｓＡｐｉ"
// beside the class PetsApi) must be told apart, and the generated
// self-tests must agree with what inspect reports.
TEST(PyApiModule, NamesInPythonsNormalFormImport) {
  // ｐｅｔｓ and pets name one module under NFKC, ｌｉｍｉｔ and limit one parameter, ＰｅｔｓＡｐｉ the class
  // PetsApi, and the tag ﬁles the module files.
  const ApiModel model = load(R"(
openapi: 3.1.0
info: {title: t, version: '1'}
servers: [{url: 'https://quillmere.test'}]
paths:
  /pets:
    get:
      operationId: listPets
      tags: [ｐｅｔｓ]
      parameters:
        - {name: ｌｉｍｉｔ, in: query, schema: {type: integer}}
        - {name: limit, in: query, schema: {type: integer}}
      responses:
        '200': {description: ok, content: {application/json: {schema: {type: array, items: {type: string}}}}}
  /pets/{ｉｄ}:
    get:
      operationId: ｇｅｔＰｅｔ
      tags: [pets]
      parameters:
        - {name: ｉｄ, in: path, required: true, schema: {type: integer}}
      responses:
        '200': {description: ok, content: {application/json: {schema: {$ref: '#/components/schemas/ＰｅｔｓＡｐｉ'}}}}
  /files:
    get: {operationId: listFiles, tags: [ﬁles], responses: {'204': {description: x}}}
components:
  schemas:
    ＰｅｔｓＡｐｉ: {type: object, properties: {name: {type: string}}}
)");
  // Both pets tags merge into one group with both operations. Its class is PetsApi2, because the
  // schema ＰｅｔｓＡｐｉ already holds PetsApi.
  const auto groups = group_operations_by_tag(model, PyModelNames(model));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].module, "pets");
  EXPECT_EQ(groups[0].class_name, "PetsApi2");
  EXPECT_EQ(groups[0].operations.size(), 2u);
  EXPECT_EQ(groups[1].module, "files");
  // ｌｉｍｉｔ is read as limit, so the second parameter gets limit2.
  EXPECT_EQ(py_signature_names(model.operations[0], PyModelNames(model)),
            (std::vector<std::string>{"self", "limit", "limit2"}));

  // The name checks above run in every build. Only running the generated package needs an
  // interpreter, and the test is skipped when none is configured.
  const std::string python = test::python_or_skip();
  if (python.empty()) GTEST_SKIP() << "QUILLMERE_PYTHON not set";
  PythonOptions o = options();
  o.emit_self_tests = true;
  // Emits the whole package with its self-tests, so the script can import it and run pytest on its
  // tests directory.
  auto files = emit_python(model, o);
  ASSERT_TRUE(files.has_value()) << files.error().display();
  // The script sends requests through a mock transport. It checks that the query keys on the wire
  // keep the spec's names (the fullwidth ｌｉｍｉｔ first), that the response decodes into the model
  // class, and that the generated tests pass with the cache plugin disabled.
  const std::string script = R"PY(
import asyncio, subprocess, sys
import httpx
from client import Client
from client.api.pets import PetsApi2
from client.api.files import FilesApi
from client.models import PetsApi

seen = []
def handler(request):
    seen.append(request.url)
    if request.url.path == "/pets/7":
        return httpx.Response(200, json={"name": "Rex"})
    return httpx.Response(200, json=["a"])

async def run():
    transport = httpx.MockTransport(handler)
    async with Client(base_url="https://quillmere.test",
                      http_client=httpx.AsyncClient(transport=transport)) as client:
        assert isinstance(client.pets, PetsApi2) and isinstance(client.files, FilesApi)
        assert await client.pets.list_pets(limit=1, limit2=2) == ["a"]
        assert await client.pets.get_pet(7) == PetsApi(name="Rex")
asyncio.run(run())
assert seen[0].params.multi_items() == [("ｌｉｍｉｔ", "1"), ("limit", "2")], seen
r = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "tests"],
                   capture_output=True, text=True)
print(r.stdout, r.stderr)
assert r.returncode == 0
)PY";
  // The status is 0 only if every assert in the script held and pytest returned 0; the output
  // printed on failure includes pytest's own.
  const auto result = test::run_python(python, *files, "", {}, script);
  EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace
}  // namespace quillmere::python
