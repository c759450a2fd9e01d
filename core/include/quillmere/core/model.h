#pragma once
// The intermediate model: one normalized description of an API, built by the
// lowering, renamed at most once, then read by the emitters.  Every value
// owns its parts (Box for recursion); copies share nothing.  Field order is
// declaration order and is the order of the print-ir JSON form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quillmere/core/box.h"
#include "quillmere/core/json_value.h"
#include "quillmere/core/ordered_map.h"
#include "quillmere/core/overloaded.h"

namespace quillmere {

// ---------------------------------------------------------------- Types
struct Schema;
struct TypeRef;

struct TypeInstance {
  std::string target;          // a generic envelope's schema name
  OrderedMap<TypeRef> args;    // type-parameter name -> argument, anchor order
  friend bool operator==(const TypeInstance&, const TypeInstance&) = default;
};

struct NamedRef {
  std::string name;
  friend bool operator==(const NamedRef&, const NamedRef&) = default;
};

struct InlineRef {
  Box<Schema> schema;
  friend bool operator==(const InlineRef&, const InlineRef&) = default;
};

// A reference to a type: named, inline or instance (in this order).
struct TypeRef {
  std::variant<NamedRef, InlineRef, TypeInstance> v;

  static TypeRef named(std::string name) { return TypeRef{NamedRef{std::move(name)}}; }
  static TypeRef inline_schema(Schema schema);
  static TypeRef instance(std::string target, OrderedMap<TypeRef> args) {
    return TypeRef{TypeInstance{std::move(target), std::move(args)}};
  }
  friend bool operator==(const TypeRef&, const TypeRef&) = default;
};

enum class IntegerFormat : std::uint8_t { Int32, Int64 };
enum class NumberFormat : std::uint8_t { Float, Double };
enum class StringFormat : std::uint8_t {
  DateTime, Date, Time, Duration, Email, Hostname, Ipv4, Ipv6, Uri, UriReference, Uuid, Byte,
  Binary, Password
};

// A numeric bound as the document wrote it: an integer that fits 64 bits is
// kept exactly (unsigned from 0 up, signed only when negative, as in
// JsonValue); any other number is a double, which may be infinite.
struct NumericBound {
  std::variant<std::uint64_t, std::int64_t, double> v;

  NumericBound() : v(0.0) {}
  NumericBound(std::uint64_t u) : v(u) {}
  NumericBound(std::int64_t i) {
    if (i < 0) v = i; else v = static_cast<std::uint64_t>(i);
  }
  NumericBound(int i) : NumericBound(static_cast<std::int64_t>(i)) {}
  NumericBound(double d) : v(d) {}

  // The bound as a double; a large integer rounds to the nearest one.
  double as_double() const {
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return std::get<double>(v);
  }
  bool is_integer() const { return !std::holds_alternative<double>(v); }
  const std::uint64_t* as_unsigned() const { return std::get_if<std::uint64_t>(&v); }
  const std::int64_t* as_signed() const { return std::get_if<std::int64_t>(&v); }
  // The exact integer in decimal, when the document wrote one.
  std::optional<std::string> integer_text() const {
    if (const auto* u = as_unsigned()) return std::to_string(*u);
    if (const auto* i = as_signed()) return std::to_string(*i);
    return std::nullopt;
  }
  friend bool operator==(const NumericBound&, const NumericBound&) = default;
};

struct NumericConstraints {
  std::optional<NumericBound> minimum, maximum, exclusive_minimum, exclusive_maximum, multiple_of;
  friend bool operator==(const NumericConstraints&, const NumericConstraints&) = default;
};
struct StringConstraints {
  std::optional<std::uint32_t> min_length, max_length;
  std::optional<std::string> pattern;
  friend bool operator==(const StringConstraints&, const StringConstraints&) = default;
};
struct ArrayConstraints {
  std::optional<std::uint32_t> min_items, max_items;
  bool unique_items = false;
  friend bool operator==(const ArrayConstraints&, const ArrayConstraints&) = default;
};

struct Property {
  TypeRef schema;
  bool required = false;
  std::optional<std::string> description;
  bool deprecated = false;
  std::optional<JsonValue> default_value;  // "default"
  friend bool operator==(const Property&, const Property&) = default;
};

struct AdditionalProperties {
  struct Forbidden { friend bool operator==(const Forbidden&, const Forbidden&) = default; };
  struct Any { friend bool operator==(const Any&, const Any&) = default; };
  struct Schema { TypeRef schema; friend bool operator==(const Schema&, const Schema&) = default; };
  std::variant<Forbidden, Any, Schema> v = Any{};
  friend bool operator==(const AdditionalProperties&, const AdditionalProperties&) = default;
};

struct EnumVariant {
  JsonValue value;
  std::optional<std::string> name;
  std::optional<std::string> description;
  friend bool operator==(const EnumVariant&, const EnumVariant&) = default;
};

struct Discriminator {
  std::string property_name;
  OrderedMap<std::string> mapping;  // discriminator value -> schema name
  friend bool operator==(const Discriminator&, const Discriminator&) = default;
};

struct TypeKind;

namespace kind {
struct Bool { friend bool operator==(const Bool&, const Bool&) = default; };
struct Integer {
  std::optional<IntegerFormat> format;
  NumericConstraints constraints;
  friend bool operator==(const Integer&, const Integer&) = default;
};
struct Number {
  std::optional<NumberFormat> format;
  NumericConstraints constraints;
  friend bool operator==(const Number&, const Number&) = default;
};
struct String {
  std::optional<StringFormat> format;
  StringConstraints constraints;
  friend bool operator==(const String&, const String&) = default;
};
struct Array {
  TypeRef items;
  ArrayConstraints constraints;
  friend bool operator==(const Array&, const Array&) = default;
};
struct Object {
  OrderedMap<Property> properties;
  AdditionalProperties additional;
  friend bool operator==(const Object&, const Object&) = default;
};
struct Enum {
  std::vector<EnumVariant> variants;
  Box<TypeKind> base;
  friend bool operator==(const Enum&, const Enum&) = default;
};
struct OneOf {
  std::vector<TypeRef> variants;
  std::optional<Discriminator> discriminator;
  friend bool operator==(const OneOf&, const OneOf&) = default;
};
struct AnyOf {
  std::vector<TypeRef> variants;
  friend bool operator==(const AnyOf&, const AnyOf&) = default;
};
struct AllOf {
  std::vector<TypeRef> parts;
  friend bool operator==(const AllOf&, const AllOf&) = default;
};
struct Alias {
  TypeRef target;
  friend bool operator==(const Alias&, const Alias&) = default;
};
struct Nullable {
  Box<TypeKind> inner;
  friend bool operator==(const Nullable&, const Nullable&) = default;
};
struct Any { friend bool operator==(const Any&, const Any&) = default; };
struct Never { friend bool operator==(const Never&, const Never&) = default; };
struct Null { friend bool operator==(const Null&, const Null&) = default; };
struct Tuple {
  std::vector<TypeRef> items;
  friend bool operator==(const Tuple&, const Tuple&) = default;
};
struct TypeParam {
  std::string name;
  friend bool operator==(const TypeParam&, const TypeParam&) = default;
};
}  // namespace kind

// One tag of a discriminated union: the value of its discriminator property
// and the schema name of the variant that value selects.
struct DiscriminatorTag {
  std::string_view tag;
  std::string_view schema;
};

// The tags of a discriminated union (one whose `discriminator` is set), the
// one table both clients validate by: each mapping entry whose schema is a
// named variant, in mapping order, then each named variant no entry names,
// under its schema name (the lowering has entered a component's key where it
// differs from the name).  A tag or a variant is listed once, at its first
// place.  Views into `one_of`.
std::vector<DiscriminatorTag> discriminator_tags(const kind::OneOf& one_of);

// The shape of a type: 17 kinds, in this order.
struct TypeKind {
  std::variant<kind::Bool, kind::Integer, kind::Number, kind::String, kind::Array, kind::Object,
               kind::Enum, kind::OneOf, kind::AnyOf, kind::AllOf, kind::Alias, kind::Nullable,
               kind::Any, kind::Never, kind::Null, kind::Tuple, kind::TypeParam>
      v;

  template <class K>
  const K* get_if() const { return std::get_if<K>(&v); }
  template <class K>
  K* get_if() { return std::get_if<K>(&v); }
  friend bool operator==(const TypeKind&, const TypeKind&) = default;
};

struct Schema {
  std::string id;
  std::optional<std::string> description;
  bool deprecated = false;
  std::optional<std::string> synthesized_from;
  std::vector<std::string> type_params;
  TypeKind kind;
  friend bool operator==(const Schema&, const Schema&) = default;
};

inline TypeRef TypeRef::inline_schema(Schema schema) {
  return TypeRef{InlineRef{Box<Schema>(std::move(schema))}};
}

// ---------------------------------------------------------------- Operations
enum class HttpMethod : std::uint8_t { Get, Post, Put, Patch, Delete, Head, Options, Trace };
inline constexpr std::array<HttpMethod, 8> kHttpMethods = {
    HttpMethod::Get,    HttpMethod::Post, HttpMethod::Put,     HttpMethod::Patch,
    HttpMethod::Delete, HttpMethod::Head, HttpMethod::Options, HttpMethod::Trace};
// "GET" ... "TRACE".
std::string_view http_method_json(HttpMethod m);
// "get" ... "trace": the document key.
std::string_view http_method_key(HttpMethod m);

enum class ParameterStyle : std::uint8_t {
  Simple, Form, SpaceDelimited, PipeDelimited, DeepObject, Label, Matrix
};

struct Parameter {
  std::string name;
  TypeRef schema;
  bool required = false;
  std::optional<std::string> description;
  bool deprecated = false;
  ParameterStyle style = ParameterStyle::Simple;
  bool explode = false;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};

struct OperationParameters {
  std::vector<Parameter> path, query, header;
  friend bool operator==(const OperationParameters&, const OperationParameters&) = default;
};

enum class ContentType : std::uint8_t { Json };

struct RequestBody {
  TypeRef schema;
  bool required = false;
  std::optional<std::string> description;
  ContentType content_type = ContentType::Json;
  friend bool operator==(const RequestBody&, const RequestBody&) = default;
};

struct Response {
  std::uint16_t status = 0;  // 0 for the default response
  std::optional<TypeRef> schema;
  std::optional<std::string> description;
  OrderedMap<Parameter> headers;
  friend bool operator==(const Response&, const Response&) = default;
};

struct Responses {
  Response success;
  std::vector<Response> other_2xx;
  std::vector<Response> errors;
  std::optional<Response> default_response;  // "default"
  friend bool operator==(const Responses&, const Responses&) = default;
};

struct SecurityRequirement {
  OrderedMap<std::vector<std::string>> schemes;  // scheme name -> scopes
  friend bool operator==(const SecurityRequirement&, const SecurityRequirement&) = default;
};

struct Operation {
  std::string id;
  HttpMethod method = HttpMethod::Get;
  std::string path;
  std::vector<std::string> tags;
  std::optional<std::string> summary;
  std::optional<std::string> description;
  bool deprecated = false;
  OperationParameters parameters;
  std::optional<RequestBody> request_body;
  Responses responses;
  std::vector<SecurityRequirement> security;
  friend bool operator==(const Operation&, const Operation&) = default;
};

// Whether a call may succeed with no body although the success response has
// one: the operation documents, beside a success response with a schema, a
// 2xx response without one (a 204 next to a JSON 200).
bool success_may_have_no_body(const Operation& operation);

// ---------------------------------------------------------------- Security
enum class ApiKeyLocation : std::uint8_t { Header, Query, Cookie };

struct OAuthFlow {
  std::optional<std::string> authorization_url, token_url, refresh_url;
  OrderedMap<std::string> scopes;  // scope name -> description
  friend bool operator==(const OAuthFlow&, const OAuthFlow&) = default;
};
struct OAuthFlows {
  std::optional<OAuthFlow> implicit, password, client_credentials, authorization_code;
  friend bool operator==(const OAuthFlows&, const OAuthFlows&) = default;
};

namespace scheme {
struct HttpBearer {
  std::optional<std::string> bearer_format;
  friend bool operator==(const HttpBearer&, const HttpBearer&) = default;
};
struct HttpBasic { friend bool operator==(const HttpBasic&, const HttpBasic&) = default; };
struct ApiKey {
  ApiKeyLocation location = ApiKeyLocation::Header;
  std::string name;
  friend bool operator==(const ApiKey&, const ApiKey&) = default;
};
struct OAuth2 {
  Box<OAuthFlows> flows;
  friend bool operator==(const OAuth2&, const OAuth2&) = default;
};
struct OpenIdConnect {
  std::string url;
  friend bool operator==(const OpenIdConnect&, const OpenIdConnect&) = default;
};
}  // namespace scheme

struct SecurityScheme {
  std::variant<scheme::HttpBearer, scheme::HttpBasic, scheme::ApiKey, scheme::OAuth2,
               scheme::OpenIdConnect>
      v;
  friend bool operator==(const SecurityScheme&, const SecurityScheme&) = default;
};

// ---------------------------------------------------------------- Root
struct Server {
  std::string url;
  std::optional<std::string> description;
  friend bool operator==(const Server&, const Server&) = default;
};

struct SpecInfo {
  std::string title;
  std::string version;
  std::optional<std::string> description;
  std::vector<Server> servers;
  friend bool operator==(const SpecInfo&, const SpecInfo&) = default;
};

using Sha256Digest = std::array<std::uint8_t, 32>;

struct ApiModel {
  SpecInfo spec;
  OrderedMap<Schema> schemas;          // key == schema id
  OrderedMap<TypeRef> instantiations;  // each value an instance reference
  std::vector<Operation> operations;
  OrderedMap<SecurityScheme> security_schemes;
  Sha256Digest source_hash{};
  friend bool operator==(const ApiModel&, const ApiModel&) = default;
};

}  // namespace quillmere
