#pragma once
// Helpers for the lowering tests: YAML text in, ApiModel or error text out.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "ir/normalize/document.h"
#include "quillmere/core/yaml.h"

namespace quillmere::testing {

// The header every small test document starts with.
inline constexpr std::string_view kDocumentHead =
    "openapi: 3.1.0\ninfo: {title: T, version: '1'}\n";

// Parses and lowers a whole document; a parse failure fails the test.
inline Result<ApiModel> lower_text(std::string_view text) {
  auto document = parse_document(text);
  if (!document.has_value()) {
    ADD_FAILURE() << "test document does not parse: " << document.error() << "\n" << text;
    return CoreError::message("unparsable test document");
  }
  return read_document(*document, Sha256Digest{});
}

// The same with kDocumentHead put in front.
inline Result<ApiModel> lower_body(std::string_view body) {
  return lower_text(std::string(kDocumentHead) + std::string(body));
}

// "ok" or the error's display text, for tables of expected messages.
inline std::string outcome_text(const Result<ApiModel>& result) {
  return result.has_value() ? std::string("ok") : result.error().display();
}

}  // namespace quillmere::testing
