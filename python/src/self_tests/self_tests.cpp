/*
 * Generates the text of pytest files that exercise a generated Python package. Round-trip tests
 * validate, dump and revalidate an example value for each schema and each instantiation. Signature
 * tests compare each operation method's parameter names with the expected list, client tests drive
 * the client through a mock transport, and a conftest keeps pytest to the tests alone. Test names
 * come from test_suffix and are kept unique within each file. Examples that py_example_problem
 * flags get a skip marker with the reason instead of being left out.
 */
#include "self_tests/self_tests.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "operations/api_module.h"
#include "quillmere/core/case.h"
#include "quillmere/core/examples.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/python_syntax.h"
#include "self_tests/example_check.h"
#include "types/py_type.h"

namespace quillmere::python {

namespace {

using NameSet = std::set<std::string, std::less<>>;

using TakenNames = std::unordered_set<std::string>;

// Whether `text` is made of ASCII letters, digits and "_" only: "test_"
// before it is an identifier.
bool plain_suffix(std::string_view text) {
  // Any other byte, including every non-ASCII one, makes the text not plain. Empty text is plain.
  for (const char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// The test-name suffix of a name: its snake_case, kept to identifier
// characters in the form Python reads them, made unique in the file (a
// taken one gets the first of 2, 3, ... appended that is free).
std::string test_suffix(std::string_view name, TakenNames& taken) {
  std::string out = py_snake_name(name);
  // A suffix with other characters is kept if Python still reads "test_" plus it as an identifier.
  // Otherwise the suffix becomes "schema".
  if (!plain_suffix(out) && !py_is_identifier("test_" + out)) out = "schema";
  if (taken.insert(out).second) return out;
  // Example: with "schema" taken, the next is "schema2", then "schema3". The loop ends at the
  // first free candidate.
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = out + std::to_string(n);
    if (taken.insert(candidate).second) return candidate;
  }
}

// Whether JSON and the literal both keep `text` as it is: printable ASCII
// but backslash and double quote.  Eight bytes at a time.
bool plain_in_both(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  // has_zero sets the high bit of a zero byte. Any stray flags fall only above a true zero byte,
  // so the yes-or-no answer stays exact.
  const auto has_zero = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // This flags bytes below space. Bytes with the high bit set are already caught by word &
    // kHigh.
    const std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHigh;
    // XOR with one byte repeated turns exactly that byte into zero, so has_zero finds DEL, the
    // double quote and the backslash.
    if ((word & kHigh) | below_space | has_zero(word ^ (kOnes * 0x7F)) | has_zero(word ^ (kOnes * '"')) |
        has_zero(word ^ (kOnes * '\\')))
      return false;
  }
  // The last fewer-than-eight bytes are checked one at a time.
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') return false;
  }
  return true;
}

// A JSON string as it stands inside a Python string literal.  Text that
// needs no escape either way is copied between escaped quotes; other text is
// escaped for JSON in `scratch`, and that for the literal.
void append_json_string_in_literal(std::string& out, std::string& scratch, std::string_view text) {
  // Plain text needs no JSON escape, so only its surrounding JSON quotes need escaping for the
  // literal.
  if (plain_in_both(text)) {
    out.append("\\\"", 2);
    out += text;
    out.append("\\\"", 2);
    return;
  }
  // Other text is escaped twice: for JSON, then that JSON for the literal. Example: a tab becomes
  // \t, then \\t.
  scratch.clear();
  append_json_string(scratch, text);
  append_string_literal_body(out, scratch);
}

// The inside of string_literal(json_compact(value)), written in one pass.
// The JSON text outside strings is plain ASCII but for the quotes, and the
// literal escapes every ASCII byte on its own and every run of other bytes
// (which lies inside one JSON string) as a whole, so escaping each piece of
// the text apart gives the same bytes as escaping the text at once.
void append_json_literal_body(std::string& out, std::string& scratch, const JsonValue& value) {
  // Strings reach the callback with `scratch` as the context, and all other JSON text is written
  // directly.
  append_json_compact(
      out, value,
      [](std::string& o, std::string_view text, void* context) {
        append_json_string_in_literal(o, *static_cast<std::string*>(context), text);
      },
      &scratch);
}

}  // namespace

// Writes two blank lines, an optional skip marker, then a test that builds a TypeAdapter over
// `type`. The test loads the example from the literal, validates it, dumps it in JSON mode by
// alias and asserts that revalidating the dump gives an equal value. `name` must already be a
// valid test-name suffix.
void append_py_roundtrip_test(std::string& out, std::string& scratch, std::string_view name, std::string_view type,
                              const JsonValue& example, std::string_view skip_reason) {
  out += "\n\n";
  // An empty reason means no skip marker.
  if (!skip_reason.empty()) {
    out += "@pytest.mark.skip(reason=\"";
    append_string_literal_body(out, skip_reason);
    out += "\")\n";
  }
  out += "def test_roundtrip_";
  out += name;
  out += "() -> None:\n    adapter = TypeAdapter(";
  out += type;
  out += ")\n    example = json.loads(\"";
  append_json_literal_body(out, scratch, example);
  out += "\")\n";
  out += "    value = adapter.validate_python(example)\n";
  out += "    dumped = adapter.dump_python(value, mode=\"json\", by_alias=True)\n";
  out += "    assert adapter.validate_python(dumped) == value\n";
}

std::string render_py_roundtrip_test(std::string_view name, std::string_view type, const JsonValue& example,
                                     std::string_view skip_reason) {
  std::string out, scratch;
  append_py_roundtrip_test(out, scratch, name, type, example, skip_reason);
  return out;
}

std::string render_py_roundtrip_tests(const ApiModel& model, const PythonOptions& options) {
  return render_py_roundtrip_tests(model, options, PyModelNames(model));
}

std::string render_py_roundtrip_tests(const ApiModel& model, const PythonOptions& options,
                                      const PyModelNames& names) {
  const std::string& pkg = options.package_name;
  std::string import_lines, bodies;
  std::unordered_set<std::string> imported;
  imported.reserve(model.schemas.size());
  TakenNames test_names;
  PyImports other_imports;
  bool any_test = false, any_skip = false;
  // Shared across every test of the file, so compiled patterns, sorted properties and kept
  // named-schema answers are reused.
  PyExampleChecks patterns;  // compiled patterns and what else the example checks share
  ExampleBuilder examples(model);
  std::string scratch;  // each example's JSON text
  // `module` is the class's module when the caller knows it.
  const auto import_class = [&](const std::string& cls, const std::string* module) {
    if (!imported.insert(cls).second) return;
    import_lines += "from ";
    import_lines += pkg;
    import_lines += ".models.";
    import_lines += module ? *module : names.module_of_class(cls);
    import_lines += " import ";
    import_lines += cls;
    import_lines += '\n';
  };
  const auto add_test = [&](std::string_view test_name, const std::string& type, const TypeRef& ref) {
    const JsonValue& example = examples.example_for(ref);
    const auto problem = py_example_problem(ref, example, model, patterns);
    if (problem) any_skip = true;
    append_py_roundtrip_test(bodies, scratch, test_name, type, example,
                             problem ? "no valid example: " + *problem : std::string());
    any_test = true;
  };
  for (std::size_t i = 0; i < model.schemas.size(); ++i) {
    const auto& [key, schema] = model.schemas.entry(i);
    const PyModelNames::Entry& entry = names.entry_at(i);
    const std::string& cls = entry.class_name;
    // A generic schema gets only a comment line, with no import and no test.
    if (!schema.type_params.empty()) {
      bodies += "\n\n# " + cls + ": generic envelope; round-trip test skipped.\n";
      continue;
    }
    import_class(cls, &entry.module_name);
    // Schema tests are named after the class's module name.
    add_test(test_suffix(entry.module_name, test_names), cls, TypeRef::named(key));
  }
  for (const auto& [name, ref] : model.instantiations) {
    PyType type = render_py_type_ref(names, ref, false);
    // Model classes in the instantiated type are imported through import_class, so they are not
    // imported twice.
    for (const auto& cls : type.imports.model_names) import_class(cls, nullptr);
    // The type text may need more than model classes (a date-time argument).
    py_imports_merge(other_imports, std::move(type.imports));
    add_test(test_suffix(name, test_names), type.text, ref);
  }
  // With no test at all, the output holds only the comment lines of skipped generics, or nothing.
  if (!any_test) return bodies.empty() ? std::string() : import_lines + bodies;
  // Model names are dropped because they already have their own import lines, and TypeAdapter is
  // added to the rest.
  other_imports.model_names.clear();
  py_imports_add(other_imports, "pydantic", "TypeAdapter");
  std::string out = "import json\n\n";
  if (any_skip) out += "import pytest\n";
  const std::vector<std::string> lines = render_py_imports(other_imports);
  // The exact final size is reserved: the header, one blank line, each import line with its
  // newline, then the class imports and bodies.
  std::size_t size = out.size() + 1 + import_lines.size() + bodies.size();
  for (const auto& line : lines) size += line.size() + 1;
  out.reserve(size);
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  out += '\n';
  out += import_lines;
  out += bodies;
  return out;
}

Result<std::string> render_py_signature_tests(const ApiModel& model, const PythonOptions& options) {
  const PyModelNames names(model);
  return render_py_signature_tests(model, options, names, group_operations_by_tag(model, names));
}

Result<std::string> render_py_signature_tests(const ApiModel& model, const PythonOptions& options,
                                              const PyModelNames& names,
                                              const std::vector<PyTagGroup>& groups) {
  // Each operation's group and its place there.
  std::unordered_map<const Operation*, std::pair<const PyTagGroup*, std::size_t>> group_of;
  group_of.reserve(model.operations.size());
  // Rule: every operation must appear in some group, since group_of.at throws for one that does
  // not.
  for (const auto& g : groups)
    for (std::size_t i = 0; i < g.operations.size(); ++i) group_of.emplace(g.operations[i], std::pair{&g, i});
  std::string imports = "import inspect\n";
  std::string bodies;
  NameSet seen_groups;
  TakenNames test_names;
  PyOperationNames scratch;
  for (const Operation& op : model.operations) {
    const auto [group_ptr, index] = group_of.at(&op);
    const PyTagGroup& group = *group_ptr;
    // Each group's class is imported once, the first time one of its operations is met.
    if (seen_groups.insert(group.module).second)
      imports += "from " + options.package_name + ".api." + group.module + " import " + group.class_name + "\n";
    const PyOperationNames& op_names = py_operation_names_at(group, index, options, names, scratch);
    // A naming failure abandons the whole file and returns that error.
    if (!op_names.method) return op_names.method.error();
    const std::string& method = *op_names.method;
    bodies += "\n\ndef test_signature_";
    bodies += test_suffix(method, test_names);
    bodies += "() -> None:\n    params = list(inspect.signature(";
    bodies += group.class_name;
    bodies += '.';
    bodies += method;
    bodies += ").parameters)\n    assert params == [";
    bool first = true;
    // The expected parameter names, in order, each written as a Python string literal.
    for (std::string_view p : py_signature_name_views(op, op_names.params)) {
      if (!first) bodies += ", ";
      first = false;
      bodies += string_literal(p);
    }
    bodies += "]\n";
  }
  return imports + bodies;
}

std::string render_py_client_tests(const ApiModel& model, const PythonOptions& options) {
  const PyModelNames names(model);
  return render_py_client_tests(model, options, group_operations_by_tag(model, names));
}

std::string render_py_client_tests(const ApiModel& model, const PythonOptions& options,
                                   const std::vector<PyTagGroup>& groups) {
  // The base URL counts as present only when the first server has a non-empty URL. Otherwise
  // pytest and MissingBaseUrlError are imported for the extra test.
  const bool has_base_url = !model.spec.servers.empty() && !model.spec.servers.front().url.empty();
  std::string out = "import asyncio\n\nimport httpx\n";
  if (!has_base_url) out += "import pytest\n";
  out += "\nfrom " + options.package_name + " import " +
         (has_base_url ? "Client" : "Client, MissingBaseUrlError") + "\n";
  // _client records every request URL and answers 200 with an empty JSON body, against a fixed
  // base URL.
  out +=
      "\n\n"
      "def _client(seen: list[str]) -> Client:\n"
      "    def handler(request: httpx.Request) -> httpx.Response:\n"
      "        seen.append(str(request.url))\n"
      "        return httpx.Response(200, json={})\n"
      "\n"
      "    return Client(\n"
      "        base_url=\"https://quillmere.test\",\n"
      "        http_client=httpx.AsyncClient(transport=httpx.MockTransport(handler)),\n"
      "    )\n";
  out +=
      "\n\n"
      "def test_client_exposes_every_tag() -> None:\n"
      "    async def run() -> None:\n"
      "        async with _client([]) as client:\n";
  // With no groups, a trivial assertion keeps the async body from being empty.
  if (groups.empty()) out += "            assert client is not None\n";
  for (const auto& g : groups) out += "            assert client." + g.module + " is not None\n";
  out += "\n    asyncio.run(run())\n";
  // A GET to /ping through _request must reach the fixed base URL with the path joined on.
  out +=
      "\n\n"
      "def test_client_sends_a_request() -> None:\n"
      "    seen: list[str] = []\n"
      "\n"
      "    async def run() -> None:\n"
      "        async with _client(seen) as client:\n"
      "            await client._request(\"GET\", \"/ping\")\n"
      "\n"
      "    asyncio.run(run())\n"
      "    assert seen == [\"https://quillmere.test/ping\"]\n";
  if (!has_base_url)
    out +=
        "\n\n"
        "def test_client_rejects_a_missing_base_url() -> None:\n"
        "    with pytest.raises(MissingBaseUrlError):\n"
        "        Client()\n";
  return out;
}

bool py_self_tests_need_conftest(const std::vector<GeneratedFile>& package_files,
                                 const PyModelNames& names, const std::vector<PyTagGroup>& groups) {
  for (const GeneratedFile& f : package_files) {
    const std::string_view path = f.path;
    // When there is no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is the
    // base name.
    const std::string_view base = path.substr(path.rfind('/') + 1);
    // These are the file-name forms pytest collects by default, so such package files would be
    // collected as tests.
    if ((base.starts_with("test_") && base.ends_with(".py")) || base.ends_with("_test.py"))
      return true;
  }
  const std::size_t schemas = names.model().schemas.size();
  // Imported classes named Test... would otherwise be collected from the test modules.
  for (std::size_t i = 0; i < schemas; ++i)
    if (names.entry_at(i).class_name.starts_with("Test")) return true;
  for (const PyTagGroup& g : groups)
    if (g.class_name.starts_with("Test")) return true;
  return false;
}

// collect_ignore skips the package directory. The hook returns an empty list for classes defined
// outside the module being collected, and None to leave every other object to pytest's default
// handling.
std::string render_py_conftest(const PythonOptions& options) {
  return "import inspect\n"
         "\n"
         "import pytest\n"
         "\n"
         "# pytest collects the self-tests alone: the package's modules are no test\n"
         "# modules, and the classes the tests import are no test classes.\n"
         "collect_ignore = [" +
         string_literal(options.package_name) +
         "]\n"
         "\n"
         "\n"
         "def pytest_pycollect_makeitem(\n"
         "    collector: pytest.Module | pytest.Class, obj: object\n"
         ") -> list[pytest.Item] | None:\n"
         "    if isinstance(collector, pytest.Module) and inspect.isclass(obj):\n"
         "        if obj.__module__ != collector.obj.__name__:\n"
         "            return []\n"
         "    return None\n";
}

}  // namespace quillmere::python
