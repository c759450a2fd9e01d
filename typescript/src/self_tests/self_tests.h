#pragma once
// The generated package's own tests, for node:test: JSON round trips of
// example values, compile-time checks of the API method signatures, and
// runtime checks of the client with an injected fetch.
#include <string>
#include <string_view>
#include <vector>

#include "operations/tag_groups.h"
#include "quillmere/config/options.h"
#include "quillmere/core/error.h"
#include "quillmere/core/model.h"
#include "types/ts_names.h"

namespace quillmere::ts {

class TsMethodNames;

// The base URL the client tests use: a host under the reserved "test" domain.
inline constexpr std::string_view kTestBaseUrl = "https://api.quillmere.test";

// "tests/serde.test.ts".  An example that is no value of its type (a spec
// default or example of another type copied into it) gets a skipped test
// that says so; test names are unique.
std::string render_ts_serialization_tests(const ApiModel& model, const TsNames& names);

// Appends one round-trip test of `example` asserted to `type_text`.
void render_ts_roundtrip_test(std::string& out, std::string_view label, std::string_view type_text,
                              const JsonValue& example);

// "tests/signatures.test.ts", or the error of an operation's name.
[[nodiscard]] Result<std::string> render_ts_signature_checks(const ApiModel& model,
                                                             const std::vector<TsTagGroup>& groups,
                                                             const TypeScriptOptions& options,
                                                             const TsMethodNames* methods = nullptr);

// "tests/client.test.ts".
std::string render_ts_client_tests(const ApiModel& model, const std::vector<TsTagGroup>& groups);

}  // namespace quillmere::ts
