// Reading of components.securitySchemes.
#include <gtest/gtest.h>

#include "ir/normalize/security.h"
#include "support/lowering.h"

namespace quillmere {
namespace {

using testing::lower_body;
using testing::outcome_text;

// Builds an expected flow. Scopes are added in the listed order through insert_or_assign, so an
// expectation lists its scopes in the same order the YAML gives them.
OAuthFlow flow(std::optional<std::string> authorization, std::optional<std::string> token,
               std::vector<std::pair<std::string, std::string>> scopes) {
  OAuthFlow f;
  f.authorization_url = std::move(authorization);
  f.token_url = std::move(token);
  for (auto& [k, v] : scopes) f.scopes.insert_or_assign(k, v);
  return f;
}

// Wraps the flows in a Box. Passing `{}` gives a scheme with no flows at all, which is what the
// cases expect when `flows` is absent or is not a mapping.
SecurityScheme oauth2(OAuthFlows flows) {
  return SecurityScheme{scheme::OAuth2{Box<OAuthFlows>(std::move(flows))}};
}

// One accepted input and the scheme it must lower to. The YAML text is spliced in as the value of
// a single entry named "s".
struct AcceptedCase {
  const char* yaml;  // the value of the one scheme "s"
  SecurityScheme expected;
};

// Malformed optional fields are dropped rather than refused. `bearerFormat: 5` gives a bearer with
// no format, `basic` ignores `bearerFormat`, `flows: [1]` gives no flows, a scope whose
// description is `7` is left out, and `scopes: [x]` gives no scopes.
TEST(SecuritySchemes, AcceptedShapes) {
  OAuthFlows implicit_only;
  implicit_only.implicit = flow("a", std::nullopt, {{"read", "r"}});
  OAuthFlows all_flows;
  // Each of the four camelCase flows is filled with distinct URL strings, so a value read into the
  // wrong field shows up as a mismatch. The implicit flow's scopes are given as a list, which
  // yields none.
  all_flows.implicit = flow("ia", std::nullopt, {});
  all_flows.password = flow(std::nullopt, "pt", {});
  all_flows.client_credentials = flow(std::nullopt, "ct", {{"x", "1"}, {"y", "2"}});
  all_flows.authorization_code = flow("aa", "at", {});
  // flow() takes no refresh URL, so the authorization-code expectation gets it set separately.
  all_flows.authorization_code->refresh_url = "ar";

  const AcceptedCase cases[] = {
      {"{type: http, scheme: bearer, bearerFormat: JWT}", {scheme::HttpBearer{"JWT"}}},
      {"{type: http, scheme: bearer, bearerFormat: 5}", {scheme::HttpBearer{}}},
      {"{type: http, scheme: basic, bearerFormat: JWT}", {scheme::HttpBasic{}}},
      {"{type: apiKey, in: query, name: api_key}",
       {scheme::ApiKey{ApiKeyLocation::Query, "api_key"}}},
      {"{type: apiKey, in: header, name: X-Key}", {scheme::ApiKey{ApiKeyLocation::Header, "X-Key"}}},
      {"{type: apiKey, in: cookie, name: sid}", {scheme::ApiKey{ApiKeyLocation::Cookie, "sid"}}},
      {"{type: oauth2}", oauth2({})},
      {"{type: oauth2, flows: [1]}", oauth2({})},
      {"{type: oauth2, flows: {implicit: {authorizationUrl: a, scopes: {read: r, write: 7}}}}",
       oauth2(implicit_only)},
      // Flow names are camelCase; the snake-case spelling is not a flow.
      {"{type: oauth2, flows: {client_credentials: {tokenUrl: t}}}", oauth2({})},
      {"{type: oauth2, flows: {implicit: {authorizationUrl: ia, scopes: [x]},"
       " password: {tokenUrl: pt}, clientCredentials: {tokenUrl: ct, scopes: {x: '1', y: '2'}},"
       " authorizationCode: {authorizationUrl: aa, tokenUrl: at, refreshUrl: ar}}}",
       oauth2(all_flows)},
      {"{type: openIdConnect, openIdConnectUrl: 'https://x/.well-known'}",
       {scheme::OpenIdConnect{"https://x/.well-known"}}},
      // Tags are looked through, at the scheme and at its values.
      {"!custom {type: !t http, scheme: basic}", {scheme::HttpBasic{}}},
  };
  // Each case becomes a three-line body with the scheme under the name "s". The result is a
  // sequence of name and scheme pairs, and it must hold exactly that one entry.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    auto model = lower_body(std::string("components:\n  securitySchemes:\n    s: ") + c.yaml + "\n");
    ASSERT_TRUE(model.has_value()) << model.error().display();
    ASSERT_EQ(model->security_schemes.size(), 1u);
    EXPECT_EQ(model->security_schemes.front().first, "s");
    EXPECT_EQ(model->security_schemes.front().second, c.expected);
  }
}

// The scheme's name "s/x" appears unaltered in the error path. The `http` scheme and the `type`
// value are matched case-sensitively, so "Bearer" and "HTTP" are refused. A non-string `scheme` is
// reported as None, just like a missing one, and a non-string `type` counts as missing.
TEST(SecuritySchemes, RefusedShapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"{type: http}", "unsupported http scheme None"},
      {"{type: http, scheme: 5}", "unsupported http scheme None"},
      {"{type: http, scheme: Bearer}", "unsupported http scheme Some(\"Bearer\")"},
      {"{type: http, scheme: digest}", "unsupported http scheme Some(\"digest\")"},
      {"{type: http, scheme: \"a\\\"b\"}", "unsupported http scheme Some(\"a\\\"b\")"},
      {"{type: apiKey, in: Header, name: k}", "unsupported apiKey `in`: Header"},
      {"{type: apiKey, name: k}", "apiKey scheme missing `in`"},
      {"{type: apiKey, in: header}", "apiKey scheme missing `name`"},
      // `in` is checked before `name`.
      {"{type: apiKey}", "apiKey scheme missing `in`"},
      {"{type: openIdConnect}", "openIdConnect scheme missing `openIdConnectUrl`"},
      {"{type: mutualTLS}", "unsupported security scheme type: mutualTLS"},
      {"{type: HTTP, scheme: basic}", "unsupported security scheme type: HTTP"},
      {"{scheme: basic}", "security scheme missing `type`"},
      {"{type: 1}", "security scheme missing `type`"},
      {"bearer", "security scheme must be an object"},
      {"null", "security scheme must be an object"},
  };
  for (const auto& [yaml, message] : cases) {
    SCOPED_TRACE(yaml);
    // Every refusal must come back as this exact message, with the scheme's path as its prefix.
    auto model = lower_body(std::string("components:\n  securitySchemes:\n    s/x: ") + yaml + "\n");
    EXPECT_EQ(outcome_text(model),
              std::string("invalid spec at #/components/securitySchemes/s/x: ") + message);
  }
}

// An absent, empty, list-valued or null components section, or securitySchemes section, lowers
// successfully with no schemes. A non-string scheme name is reported at the section's path rather
// than at the entry's path.
TEST(SecuritySchemes, SectionShapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "ok"},
      {"components: {}\n", "ok"},
      {"components: []\n", "ok"},
      {"components: {securitySchemes: []}\n", "ok"},
      {"components: {securitySchemes: null}\n", "ok"},
      {"components:\n  securitySchemes:\n    1: {type: http, scheme: basic}\n",
       "invalid spec at #/components/securitySchemes: security scheme name must be a string"},
      // The first faulty scheme ends the reading, whatever follows.
      {"components:\n  securitySchemes:\n    a: {type: http, scheme: basic}\n    b: {type: x}\n"
       "    c: 5\n",
       "invalid spec at #/components/securitySchemes/b: unsupported security scheme type: x"},
  };
  // outcome_text gives "ok" for a successful lowering and the error text otherwise. None of the
  // successful cases here declares a scheme, so the list must also be empty.
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    auto model = lower_body(body);
    EXPECT_EQ(outcome_text(model), expected);
    if (model.has_value()) {
      EXPECT_TRUE(model->security_schemes.empty());
    }
  }
}

// The names are given out of alphabetical order, so a sorted result would fail. Schemes must come
// out in the order the document lists them.
TEST(SecuritySchemes, KeepDocumentOrder) {
  auto model = lower_body(
      "components:\n  securitySchemes:\n"
      "    zeta: {type: oauth2}\n"
      "    alpha: {type: http, scheme: basic}\n"
      "    mid: {type: apiKey, in: query, name: k}\n"
      "    beta: {type: openIdConnect, openIdConnectUrl: u}\n");
  ASSERT_TRUE(model.has_value()) << model.error().display();
  std::vector<std::string> names;
  for (const auto& [name, _] : model->security_schemes) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "mid", "beta"}));
}

TEST(SecuritySchemes, ScopesKeepOrderAndLaterDescriptionWins) {
  // The YAML reader refuses repeated keys; a tagged key spelling the same
  // name gets past it, so the mapping is built by hand.
  DocumentValue::Mapping scopes;
  // Entries 0 and 2 both name "b" once the tag is looked through. The numeric key 4 is not a
  // string and is skipped. This leaves two scopes: "b" keeps its first position but takes the
  // later description "three", and "a" follows.
  scopes.emplace_back(DocumentValue("b"), DocumentValue("one"));
  scopes.emplace_back(DocumentValue("a"), DocumentValue("two"));
  scopes.emplace_back(DocumentValue::tagged("!t", "b"), DocumentValue("three"));
  scopes.emplace_back(DocumentValue(std::uint64_t{4}), DocumentValue("number key"));
  DocumentValue::Mapping implicit;
  implicit.emplace_back(DocumentValue("scopes"), DocumentValue(std::move(scopes)));
  DocumentValue::Mapping flow_map;
  flow_map.emplace_back(DocumentValue("implicit"), DocumentValue(std::move(implicit)));
  const DocumentValue flows_value(std::move(flow_map));
  // read_oauth_flow takes a pointer to the flows mapping and a flow name. It gives an empty
  // optional when the name is absent or when the pointer is null.
  auto read = read_oauth_flow(&flows_value, "implicit");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->scopes.size(), 2u);
  EXPECT_EQ(read->scopes.entry(0), (std::pair<std::string, std::string>{"b", "three"}));
  EXPECT_EQ(read->scopes.entry(1), (std::pair<std::string, std::string>{"a", "two"}));
  EXPECT_FALSE(read_oauth_flow(&flows_value, "password").has_value());
  EXPECT_FALSE(read_oauth_flow(nullptr, "implicit").has_value());
}

}  // namespace
}  // namespace quillmere
