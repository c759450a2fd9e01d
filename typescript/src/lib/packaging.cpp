#include "lib/packaging.h"

#include "quillmere/core/json_text.h"

namespace quillmere::ts {

std::string render_package_json(const ApiModel& model, const TypeScriptOptions& options) {
  std::string out = "{\n  \"name\": ";
  // JSON escaping, not TypeScript's: package.json is read by JSON parsers,
  // which refuse raw control characters.
  append_json_string(out, options.package_name);
  out += ",\n  \"version\": ";
  append_json_string(out, model.spec.version.empty() ? "0.0.0" : model.spec.version);
  out +=
      ",\n"
      "  \"type\": \"module\",\n"
      "  \"main\": \"./src/index.ts\",\n"
      "  \"types\": \"./src/index.ts\",\n"
      "  \"exports\": {\n"
      "    \".\": {\n"
      "      \"types\": \"./src/index.ts\",\n"
      "      \"default\": \"./src/index.ts\"\n"
      "    }\n"
      "  },\n"
      "  \"files\": [\n"
      "    \"src\"\n"
      "  ]";
  if (options.emit_zod) out += ",\n  \"peerDependencies\": {\n    \"zod\": \"^3.23.0\"\n  }";
  if (options.emit_self_tests) {
    out += ",\n  \"devDependencies\": {\n    \"@types/node\": \"^22.0.0\"\n  }";
  }
  out += "\n}\n";
  return out;
}

std::string render_tsconfig_json(const TypeScriptOptions& options) {
  std::string out =
      "{\n"
      "  \"compilerOptions\": {\n"
      "    \"target\": \"ES2022\",\n"
      "    \"module\": \"nodenext\",\n"
      "    \"moduleResolution\": \"nodenext\",\n"
      "    \"strict\": true,\n"
      "    \"declaration\": true,\n"
      "    \"skipLibCheck\": true,\n"
      "    \"verbatimModuleSyntax\": true,\n"
      "    \"allowImportingTsExtensions\": true,\n"
      "    \"rewriteRelativeImportExtensions\": true";
  if (options.emit_self_tests) {
    out += ",\n    \"types\": [\"node\"]\n  },\n  \"include\": [\"src\", \"tests\"]\n}\n";
  } else {
    out += "\n  },\n  \"include\": [\"src\"]\n}\n";
  }
  return out;
}

}  // namespace quillmere::ts
