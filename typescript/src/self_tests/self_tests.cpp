/*
 * Renders three TypeScript test files for the generated package as strings: JSON round trips of
 * example values, compile-time checks of the API method signatures, and runtime checks of the
 * client. The serialization tests walk the schemas and then the instantiations, build each example
 * with one ExampleBuilder and check it through one shared FitCache. Each type then gets a
 * round-trip test, a skipped test with a reason, or a comment line. Imports gather in their own
 * buffer and are placed in front of the body at the end, so a type is imported only once a test
 * uses it.
 */
#include "self_tests/self_tests.h"

#include <set>
#include <utility>
#include <vector>

#include "quillmere/core/case.h"
#include "quillmere/core/examples.h"
#include "quillmere/core/json_text.h"
#include "quillmere/core/naming.h"
#include "quillmere/core/typescript_syntax.h"
#include "operations/api_module.h"
#include "types/ts_type.h"
#include "types/value_fit.h"

namespace quillmere::ts {

namespace {


// Why an example cannot be tested as a value of its type, or "".
// `fits(zod_output)` is value_fits of the example against the type, with
// extra keys allowed.
template <class Fits>
std::string unusable_example(const JsonValue& example, const TsNames& names, const Fits& fits) {
  // With zod on, the stricter check comes first: a type inferred from a zod
  // schema also holds every property with a default.
  const TsNames* zod_output = names.emit_zod() ? &names : nullptr;
  if (!fits(zod_output)) {
    // With zod off the first check was already the plain one, so its failure goes straight to the
    // general reason. With zod on, passing the plain check shows the example only lacks a property
    // that has a default.
    if (zod_output == nullptr || !fits(nullptr))
      return "the example built from the spec does not fit the type (a default or example of "
             "another type)";
    return "the example built from the spec lacks a property that the zod schema fills in with "
           "its default (a default or example of an object without it)";
  }
  // Runs only after the fit passes, so an example that fails both checks reports the fit reason.
  if (!literal_can_hold(example)) return "the example holds a __proto__ key, which a literal cannot state";
  return {};
}

// An empty test with a skip option makes node:test list it as skipped with the reason. The label
// gets the same " round-trips" suffix as a real test, so a type's test name is the same whether or
// not it is skipped.
void skipped_test(std::string& out, std::string_view label, std::string_view reason) {
  out += "\ntest(";
  out += typescript::string_literal(std::string(label) + " round-trips");
  out += ", { skip: ";
  out += typescript::string_literal(reason);
  out += " }, () => {});\n";
}

}  // namespace

// Emits `const example = <literal> as <type_text>;`, then parses its JSON text back and compares
// the copy with the original using deepEqual from node:assert/strict.
void render_ts_roundtrip_test(std::string& out, std::string_view label, std::string_view type_text,
                              const JsonValue& example) {
  out += "\ntest(";
  out += typescript::string_literal(std::string(label) + " round-trips");
  out += ", () => {\n  const example = ";
  typescript::append_json_literal(out, example);
  out += " as ";
  out += type_text;
  out += ";\n  const roundTripped = JSON.parse(JSON.stringify(example)) as ";
  out += type_text;
  out += ";\n  assert.deepEqual(roundTripped, example);\n});\n";
}

std::string render_ts_serialization_tests(const ApiModel& model, const TsNames& names) {
  std::string header =
      "import { test } from \"node:test\";\nimport assert from \"node:assert/strict\";\n";
  std::string imports, body;
  ExampleBuilder examples(model);
  // One cache serves both loops below, so fit results found for the schemas are kept for the
  // instantiations.
  FitCache fit_cache(&names);
  const auto import_line = [&](const std::string& type, const std::string& stem) {
    imports += "import type { ";
    imports += type;
    imports += " } from \"../src/models/";
    imports += stem;
    imports += ".ts\";\n";
  };
  // Schemas' type names are distinct, so each tested schema adds its import;
  // the instantiations below look these up.
  std::vector<const std::string*> schema_imports;

  for (std::size_t i = 0; i < model.schemas.size(); ++i) {
    const auto& [name, schema] = model.schemas.entry(i);
    const TsSchemaNames& n = names.at(i);
    // A schema with type parameters has no concrete type to assert here.
    if (!schema.type_params.empty()) {
      body += "// " + n.type_name + ": generic envelope; round-trip test skipped.\n";
      continue;
    }
    const TypeRef ref = TypeRef::named(name);
    const JsonValue& example = examples.example_for(ref);
    if (example.is_null()) {
      body += "// " + n.type_name + ": example is null; round-trip test skipped.\n";
      continue;
    }
    // Captures example and schema by reference; unusable_example calls it once or twice with
    // different zod_output values.
    const auto fits = [&](const TsNames* zod_output) {
      return value_fits_schema(example, schema, names.is_annotated_at(i), model, ExtraKeys::Allowed,
                               zod_output, fit_cache);
    };
    if (std::string reason = unusable_example(example, names, fits); !reason.empty()) {
      skipped_test(body, n.type_name, reason);
      continue;
    }
    import_line(n.type_name, n.file_stem);
    schema_imports.push_back(&n.type_name);
    render_ts_roundtrip_test(body, n.type_name, n.type_name, example);
  }

  std::set<std::string, std::less<>> imported;
  std::set<std::string, std::less<>> labels;
  // Both sets matter only to the instantiations loop, so they stay empty when there is none.
  // labels takes every schema's type name, skipped ones too, so no instantiation test shares a
  // name with any schema test.
  if (!model.instantiations.empty()) {
    for (const std::string* type : schema_imports) imported.insert(*type);
    for (std::size_t i = 0; i < model.schemas.size(); ++i) labels.insert(names.at(i).type_name);
  }
  const auto import_type = [&](const std::string& type, const std::string& stem) {
    if (imported.insert(type).second) import_line(type, stem);
  };

  for (const auto& [name, ref] : model.instantiations) {
    // An instantiation's label may equal a schema's type name or another
    // instantiation's; test names stay distinct.
    const std::string label = unique_name(to_upper_camel_case(name), labels);
    labels.insert(label);
    TsType type = render_ts_type_ref(ref, names);
    const JsonValue& example = examples.example_for(ref);
    if (example.is_null()) {
      body += "// " + label + ": example is null; round-trip test skipped.\n";
      continue;
    }
    const auto fits = [&](const TsNames* zod_output) {
      return value_fits(example, ref, model, ExtraKeys::Allowed, zod_output, fit_cache);
    };
    if (std::string reason = unusable_example(example, names, fits); !reason.empty()) {
      skipped_test(body, label, reason);
      continue;
    }
    // Imports are added only for tests that are emitted. import_type drops types that a schema
    // test already imported.
    for (const auto& [type_name, stem] : type.imports.types) import_type(type_name, stem);
    render_ts_roundtrip_test(body, label, type.text, example);
  }
  // The tests move up within their own buffer, which usually has the room.
  header += imports;
  // The header and the imports go in front of all tests.
  body.insert(0, header);
  return body;
}

}  // namespace quillmere::ts

namespace quillmere::ts {

Result<std::string> render_ts_signature_checks(const ApiModel& model,
                                               const std::vector<TsTagGroup>& groups,
                                               const TypeScriptOptions& options,
                                               const TsMethodNames* methods) {
  // Builds the method names from the operations and options and recurses once with them. The
  // recursive call gets a non-null pointer, so it does not recurse again, and `own` lives until it
  // returns.
  if (methods == nullptr) {
    const TsMethodNames own(model.operations, options);
    return render_ts_signature_checks(model, groups, options, &own);
  }
  std::string imports = "// Compile-time signature checks; validated by tsc --noEmit.\n";
  std::string body;
  std::set<std::string, std::less<>> functions;
  for (const TsTagGroup& group : groups) {
    imports += "import type { ";
    imports += group.class_name;
    imports += " } from \"../src/api/";
    imports += group.file;
    imports += ".ts\";\n";
    // Group names that differ only in punctuation give one snake_case form.
    const std::string function = unique_name(
        ts_identifier_from("_assert_" + to_snake_case(group.name), "_", "_assert"), functions);
    functions.insert(function);
    body += "\nfunction " + function + "(api: " + group.class_name + "): void {\n";
    std::set<std::string, std::less<>> locals;
    for (const Operation* op : group.operations) {
      // The name the API module gave the method.
      const std::string name = QM_TRY(methods->of(*op));
      // Uses dot access for identifier names and bracket access with a string literal for other
      // names.
      const std::string member = is_ts_identifier_name(name)
                                     ? "api." + name
                                     : "api[" + typescript::string_literal(name) + "]";
      // Locals are unique only within one function, since each group's function has its own scope.
      const std::string local = unique_name(ts_identifier_from("_" + name, "_", "_method"), locals);
      locals.insert(local);
      // `const _x: typeof api.x = api.x;` compiles only if the class has that member, so tsc
      // --noEmit fails when the API module lacks a method.
      body += "  const ";
      body += local;
      body += ": typeof ";
      body += member;
      body += " = ";
      body += member;
      body += ";\n";
    }
    body += "}\n";
  }
  imports += body;
  return imports;
}

std::string render_ts_client_tests(const ApiModel& model, const std::vector<TsTagGroup>& groups) {
  // The server counts only when the first server's URL is non-empty. Without one, the client tests
  // also expect construction without a base URL to throw MissingBaseUrlError, which is imported
  // only then.
  const bool has_server = !model.spec.servers.empty() && !model.spec.servers.front().url.empty();
  const std::string base = typescript::string_literal(kTestBaseUrl);
  std::string out = "import { test } from \"node:test\";\nimport assert from \"node:assert/strict\";\n";
  out += has_server ? "import { Client } from \"../src/index.ts\";\n"
                    : "import { Client, MissingBaseUrlError } from \"../src/index.ts\";\n";
  // A canned 200 JSON response keeps the construction test off the network.
  out += "\nconst okFetch: typeof globalThis.fetch = async () =>\n"
         "  new Response(\"{}\", { status: 200, headers: { \"content-type\": \"application/json\" } });\n";

  out += "\ntest(\"constructs a client exposing every tag\", () => {\n"
         "  const client = new Client({ baseUrl: " + base + ", fetch: okFetch });\n";
  // One assertion per group field, so a missing group's member is named in the failure message.
  for (const TsTagGroup& group : groups)
    out += "  assert.ok(client." + group.field + ", " +
           typescript::string_literal(group.field + " api is missing") + ");\n";
  out += "});\n";

  // The injected fetch records each URL it is given. The assertion expects kTestBaseUrl followed
  // directly by "/ping".
  out += "\ntest(\"sends a request through the injected fetch\", async () => {\n"
         "  const seen: string[] = [];\n"
         "  const client = new Client({\n"
         "    baseUrl: " + base + ",\n"
         "    fetch: async (input) => {\n"
         "      seen.push(String(input));\n"
         "      return new Response(\"{}\", { status: 200 });\n"
         "    },\n"
         "  });\n"
         "  await client._request(\"GET\", \"/ping\");\n"
         "  assert.deepEqual(seen, [" + typescript::string_literal(std::string(kTestBaseUrl) + "/ping") + "]);\n"
         "});\n";

  if (!has_server)
    out += "\ntest(\"rejects a missing base URL\", () => {\n"
           "  assert.throws(() => new Client(), MissingBaseUrlError);\n"
           "});\n";
  return out;
}

}  // namespace quillmere::ts
