/*
 * Checks that a loaded Config reduces to one canonical JSON text, with defaults filled in, keys in
 * a fixed order and unset optional members left out. Its hash is the SHA-256 hex digest of that
 * text. Configurations parsed from quillmere.toml, pyproject.toml and package.json that load to
 * the same values must hash alike, whatever their key order, comments or unknown keys. Changing a
 * value must change the hash.
 */
#include <gtest/gtest.h>

#include "config/load.h"
#include "lib/config_hash.h"
#include "quillmere/core/sha256.h"

namespace quillmere {
namespace {

constexpr std::string_view kScaffoldText =
    R"({"input":"openapi.yaml","operation_names":{"rules":[]},"python":{"output":"generated",)"
    R"("package_name":"client","method_naming":"snake_case","emit_pyproject":true,"emit_self_tests":true},)"
    R"("typescript":null})";

// On a parse error, records a failure with the error's text and returns a default Config so the
// test keeps going.
Config toml(std::string_view text) {
  auto c = parse_config_toml(text);
  EXPECT_TRUE(c.has_value()) << (c.has_value() ? "" : c.error().display());
  return c.has_value() ? *c : Config{};
}

TEST(ConfigHash, ScaffoldExample) {
  Config c = toml("input = \"openapi.yaml\"\n\n[python]\noutput = \"generated\"\npackage_name = \"client\"\n");
  EXPECT_EQ(config_hash_text(c), kScaffoldText);
  EXPECT_EQ(config_hash(c), sha256_hex(kScaffoldText));
  // A SHA-256 digest is 32 bytes, so 64 hex characters.
  EXPECT_EQ(config_hash(c).size(), 64u);
}

TEST(ConfigHash, SameLoadedValuesHashAlike) {
  const std::string base = config_hash(
      toml("input = \"openapi.yaml\"\n[python]\noutput = \"generated\"\npackage_name = \"client\"\n"));
  // Explicit defaults, unknown keys, comments and another key order.
  EXPECT_EQ(base, config_hash(toml("# comment\nversion = 3\ninput = \"openapi.yaml\"\n[operation_names]\n"
                                   "[python]\npackage_name = \"client\"\nmethod_naming = \"snake_case\"\n"
                                   "emit_pyproject = true\ntypo = 1\noutput = \"generated\"\n")));
  // The pyproject and package.json parsers return a result holding an optional Config, so both the
  // parse and the presence of the table must hold.
  auto py = parse_pyproject_config(
      "[project]\nname = \"x\"\n[tool.quillmere]\ninput = \"openapi.yaml\"\n"
      "[tool.quillmere.python]\npackage_name = \"client\"\noutput = \"generated\"\n");
  ASSERT_TRUE(py.has_value() && py->has_value());
  EXPECT_EQ(base, config_hash(**py));
  // "typescript": null loads the same as leaving the key out.
  auto pj = parse_package_json_config(
      R"({"name": "x", "quillmere": {"python": {"package_name": "client", "output": "generated"},)"
      R"( "input": "openapi.yaml", "typescript": null}})");
  ASSERT_TRUE(pj.has_value() && pj->has_value()) << (pj.has_value() ? "" : pj.error().display());
  EXPECT_EQ(base, config_hash(**pj));

  // Setting emit_pyproject to false, away from its default, must change the hash.
  EXPECT_NE(base, config_hash(toml("input = \"openapi.yaml\"\n[python]\noutput = \"generated\"\n"
                                   "package_name = \"client\"\nemit_pyproject = false\n")));
}

TEST(ConfigHash, OptionalMembersAreLeftOut) {
  Config c = toml(
      "[input]\ntype = \"command\"\ncommand = [\"gen\", \"a b\"]\nenv = {}\n"
      "[[operation_names.rules]]\ntype = \"strip_fastapi_suffix\"\n"
      "[[operation_names.rules]]\ntype = \"regex\"\nmatch = \"^x\"\nreplace = \"y\"\nlanguages = [\"python\"]\n"
      "[typescript]\noutput = \"out\\\\ts\"\npackage_name = \"p\"\npost_emit_hook = [\"prettier\", \"{output}\"]\n");
  // The empty env and the unset cwd are dropped, the absent python target prints null, and rule
  // languages default to [].
  EXPECT_EQ(config_hash_text(c),
            R"({"input":{"type":"command","command":["gen","a b"]},)"
            R"("operation_names":{"rules":[{"type":"strip_fastapi_suffix","languages":[]},)"
            R"({"type":"regex","match":"^x","replace":"y","languages":["python"]}]},)"
            R"("python":null,"typescript":{"output":"out\\ts","package_name":"p","method_naming":"camel_case",)"
            R"("emit_package_json":true,"emit_tsconfig":true,"emit_self_tests":true,"emit_zod":false,)"
            R"("post_emit_hook":["prettier","{output}"]}})");

  Config d = toml(
      "[input]\ntype = \"command\"\ncommand = [\"gen\"]\ncwd = \"tools\"\nenv = { Z = \"1\", A = \"\\n\" }\n"
      "[python]\noutput = \"o\"\npackage_name = \"p\"\nmethod_naming = \"preserve\"\npost_emit_hook = []\n");
  // A non-empty env prints with sorted keys, A before Z, and an explicitly empty post_emit_hook is
  // kept as [].
  EXPECT_EQ(config_hash_text(d),
            R"({"input":{"type":"command","command":["gen"],"cwd":"tools","env":{"A":"\n","Z":"1"}},)"
            R"("operation_names":{"rules":[]},"python":{"output":"o","package_name":"p",)"
            R"("method_naming":"preserve","emit_pyproject":true,"emit_self_tests":true,"post_emit_hook":[]},)"
            R"("typescript":null})");

  Config f = toml("input = { type = \"file\", path = \"api\\u007f\\u0001.yaml\" }\n");
  // Control byte 0x01 is written as a JSON escape, while the 0x7f byte is copied as is.
  EXPECT_EQ(config_hash_text(f),
            "{\"input\":{\"type\":\"file\",\"path\":\"api\x7f\\u0001.yaml\"},"
            "\"operation_names\":{\"rules\":[]},\"python\":null,\"typescript\":null}");
}

}  // namespace
}  // namespace quillmere
