/*
 * Tests `write_api_model_json` by building `ApiModel` values by hand and comparing the text it
 * writes. Small helpers build bare schemas, inline references, properties and string-typed
 * parameters. `every_variant_model` assembles one large model that the golden test compares
 * against a stored file, and the determinism test writes it twice through a copy. The remaining
 * tests hold exact or searched-for output for narrow cases: an empty model, one small schema,
 * non-finite bounds, and how operation parameters are laid out or left out.
 */
#include "quillmere/core/print_ir.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "model/http_method.h"
#include "quillmere/core/model.h"
#include "quillmere/testing/golden.h"

namespace quillmere {
namespace {

// ---------------------------------------------------------------- helpers

TypeKind k(auto kind) { return TypeKind{std::move(kind)}; }

// Builds a schema with only its id and kind set, so every other member keeps its default and is
// written as absent.
Schema schema(std::string id, TypeKind kind) {
  Schema s;
  s.id = std::move(id);
  s.kind = std::move(kind);
  return s;
}

// Wraps a freshly built schema as an inline reference, so the writer nests the whole schema under
// the property, item or parameter that uses it.
TypeRef inl(std::string id, TypeKind kind) { return TypeRef::inline_schema(schema(std::move(id), std::move(kind))); }

// `required` defaults to false, so most properties below are optional and only the ones passed
// true are written with `"required": true`.
Property prop(TypeRef ref, bool required = false) {
  Property p;
  p.schema = std::move(ref);
  p.required = required;
  return p;
}

// Every parameter built here gets an inline string schema whose id is its name plus "Param". For
// example, "X-Rate" gives the id "X-RateParam". Required, description and deprecated stay at their
// defaults unless the caller sets them afterwards.
Parameter param(std::string name, ParameterStyle style, bool explode) {
  Parameter p;
  p.name = std::move(name);
  p.schema = inl(p.name + "Param", k(kind::String{}));
  p.style = style;
  p.explode = explode;
  return p;
}

// A model that reaches every variant, every optional member both present and
// absent, and every "left out when empty/false" rule.
ApiModel every_variant_model() {
  ApiModel m;
  // The embedded quote and tab check that the writer escapes these characters inside JSON strings.
  m.spec.title = "Every \"variant\"\tAPI";
  m.spec.version = "2.0";
  // Mixes a newline, the control byte 0x01, a two-byte UTF-8 sequence and a slash, so each kind of
  // character meets the string escaper.
  m.spec.description = "line one\nline two \x01 caf\xc3\xa9 a/b";
  m.spec.servers.push_back(Server{"https://api.example.com/v2", "production"});
  // A second server without a description covers the absent case of that optional member.
  m.spec.servers.push_back(Server{"http://localhost:8080", std::nullopt});

  // Scalars: formats, constraints and property members.
  {
    kind::Object obj;
    // The only property built here as required, so its output carries the required flag.
    obj.properties.insert_or_assign("flag", prop(inl("ScalarsFlag", k(kind::Bool{})), true));
    kind::Integer bounded;
    bounded.format = IntegerFormat::Int32;
    // Five constraint values are filled in order. They include 1e20 and several small fractions,
    // which test how doubles are formatted.
    bounded.constraints = {0.0, 1e20, 0.000001, 0.00001, 0.1};
    obj.properties.insert_or_assign("bounded", prop(inl("ScalarsBounded", k(bounded))));
    kind::Integer only_min;
    only_min.format = IntegerFormat::Int64;
    // Only the minimum is set, so the other integer constraints are written as absent.
    only_min.constraints.minimum = 0.0;
    obj.properties.insert_or_assign("only_min", prop(inl("ScalarsOnlyMin", k(only_min))));
    kind::Number number;
    number.format = NumberFormat::Float;
    // 2^53 as a maximum and -2.5e300 as a minimum test large magnitudes in the number formatter.
    number.constraints.maximum = 9007199254740992.0;
    number.constraints.minimum = -2.5e300;
    obj.properties.insert_or_assign("number", prop(inl("ScalarsNumber", k(number))));
    kind::Number dbl;
    dbl.format = NumberFormat::Double;
    obj.properties.insert_or_assign("double", prop(inl("ScalarsDouble", k(dbl))));
    // A number with neither format nor constraints, the bare case beside the Float and Double
    // ones.
    obj.properties.insert_or_assign("plain_number", prop(inl("ScalarsPlainNumber", k(kind::Number{}))));
    kind::String constrained;
    // The positional fields set two lengths and a pattern. The pattern's backslash must be escaped
    // when written.
    constrained.constraints = {1, 64, "^[a-z]+\\d$"};
    obj.properties.insert_or_assign("constrained", prop(inl("ScalarsConstrained", k(constrained))));
    kind::String only_max;
    // Only a maximum length of zero is set. This checks that a zero bound is kept apart from an
    // absent one.
    only_max.constraints.max_length = 0;
    obj.properties.insert_or_assign("only_max", prop(inl("ScalarsOnlyMax", k(only_max))));
    // Lists each string format once, so every format name appears in the golden output.
    const StringFormat formats[] = {
        StringFormat::DateTime, StringFormat::Date,     StringFormat::Time,
        StringFormat::Duration, StringFormat::Email,    StringFormat::Hostname,
        StringFormat::Ipv4,     StringFormat::Ipv6,     StringFormat::Uri,
        StringFormat::UriReference, StringFormat::Uuid, StringFormat::Byte,
        StringFormat::Binary,   StringFormat::Password};
    int i = 0;
    for (StringFormat f : formats) {
      kind::String s;
      s.format = f;
      // The keys run format_0 to format_13. Every one of these inline schemas shares the id "Fmt",
      // so the writer is not relying on ids being unique.
      obj.properties.insert_or_assign("format_" + std::to_string(i++), prop(inl("Fmt", k(s))));
    }
    // A named reference that carries every optional property member: a description, the deprecated
    // flag and a default value.
    Property described = prop(TypeRef::named("Pet"), true);
    described.description = "described";
    described.deprecated = true;
    // The keys are inserted as z, a, m, out of alphabetical order. The array mixes a negative
    // integer, a float with zero fraction, null, false and a string, so one default reaches every
    // JSON value type.
    JsonValue::Object def;
    def.emplace("z", JsonValue(JsonValue::Array{JsonValue(-3), JsonValue(2.0), JsonValue(nullptr),
                                                 JsonValue(false), JsonValue("s")}));
    def.emplace("a", JsonValue(JsonValue::Object{}));
    def.emplace("m", JsonValue(JsonValue::Array{}));
    // The largest unsigned 64-bit value, which a signed or double path could not hold exactly.
    def.emplace("big", JsonValue(std::uint64_t{18446744073709551615ULL}));
    described.default_value = JsonValue(def);
    obj.properties.insert_or_assign("described", std::move(described));
    Property neg_default = prop(inl("ScalarsNeg", k(kind::Integer{})));
    // A negative integer default, held separately from the nested one so it is written at the top
    // level of a property.
    neg_default.default_value = JsonValue(-3);
    obj.properties.insert_or_assign("neg_default", std::move(neg_default));
    Property float_default = prop(inl("ScalarsFloat", k(kind::Number{})));
    // 2.0 is stored as a float, so the writer must keep it apart from the integer 2.
    float_default.default_value = JsonValue(2.0);
    obj.properties.insert_or_assign("float_default", std::move(float_default));
    Property null_default = prop(inl("ScalarsNull", k(kind::Null{})));
    // A null default must still be written as present, unlike an absent default.
    null_default.default_value = JsonValue(nullptr);
    obj.properties.insert_or_assign("null_default", std::move(null_default));
    // Forbids additional properties, the third state of `additional` beside the Schema state of
    // PetMap and the Any state of Page.
    obj.additional.v = AdditionalProperties::Forbidden{};
    m.schemas.insert_or_assign("Scalars", schema("Scalars", k(std::move(obj))));
  }

  // Pet: a plain object with additional properties of any type.
  {
    kind::Object obj;
    obj.properties.insert_or_assign("name", prop(inl("PetName", k(kind::String{})), true));
    m.schemas.insert_or_assign("Pet", schema("Pet", k(std::move(obj))));
  }

  // Collections, enums, unions.
  {
    // An object with no properties and additional values of type Pet covers the Schema variant of
    // `additional`.
    kind::Object obj;  // no properties at all
    obj.additional.v = AdditionalProperties::Schema{TypeRef::named("Pet")};
    m.schemas.insert_or_assign("PetMap", schema("PetMap", k(std::move(obj))));
  }
  {
    kind::Array arr;
    arr.items = TypeRef::named("Pet");
    // The array bounds 1 and 10 plus the unique flag are set together here. Tags below sets the
    // flag alone.
    arr.constraints = {1, 10, true};
    m.schemas.insert_or_assign("PetList", schema("PetList", k(std::move(arr))));
    kind::Array unique_only;
    unique_only.items = inl("TagsItem", k(kind::String{}));
    unique_only.constraints.unique_items = true;
    m.schemas.insert_or_assign("Tags", schema("Tags", k(std::move(unique_only))));
    kind::Array plain;
    // "Missing" names no schema in this model. The writer receives the name as it is.
    plain.items = TypeRef::named("Missing");
    m.schemas.insert_or_assign("Plain", schema("Plain", k(std::move(plain))));
  }
  {
    kind::Enum e;
    // The three variants cover a name and a description, neither, and a description only. The last
    // one also has a numeric value under a string base.
    e.variants.push_back(EnumVariant{JsonValue("cat"), "Cat", "a cat"});
    e.variants.push_back(EnumVariant{JsonValue("dog"), std::nullopt, std::nullopt});
    e.variants.push_back(EnumVariant{JsonValue(-1), std::nullopt, "minus one"});
    e.base = Box<TypeKind>(k(kind::String{}));
    m.schemas.insert_or_assign("Species", schema("Species", k(std::move(e))));
    // An enum with no variants still carries its integer base.
    kind::Enum empty;
    empty.base = Box<TypeKind>(k(kind::Integer{}));
    m.schemas.insert_or_assign("NoValues", schema("NoValues", k(std::move(empty))));
  }
  {
    kind::OneOf one;
    one.variants = {TypeRef::named("Pet"), TypeRef::named("Species")};
    Discriminator d;
    d.property_name = "kind";
    d.mapping.insert_or_assign("pet", "Pet");
    d.mapping.insert_or_assign("species", "Species");
    // The mapping pairs discriminator values with schema names, for a union that has both variants
    // and a discriminator.
    one.discriminator = d;
    m.schemas.insert_or_assign("Union", schema("Union", k(std::move(one))));
    kind::OneOf bare_disc;
    // A discriminator with an empty mapping on a union with no variants.
    bare_disc.discriminator = Discriminator{"type", {}};
    m.schemas.insert_or_assign("BareDisc", schema("BareDisc", k(std::move(bare_disc))));
    kind::OneOf plain;
    // A single inline variant and no discriminator, the plain case of oneOf.
    plain.variants = {inl("PlainA", k(kind::Bool{}))};
    m.schemas.insert_or_assign("PlainOneOf", schema("PlainOneOf", k(std::move(plain))));
    kind::AnyOf any;
    any.variants = {TypeRef::named("Pet"), inl("AnyNull", k(kind::Null{}))};
    m.schemas.insert_or_assign("Either", schema("Either", k(std::move(any))));
    // An anyOf with no variants at all.
    m.schemas.insert_or_assign("NoneOf", schema("NoneOf", k(kind::AnyOf{})));
    kind::AllOf all;
    all.parts = {TypeRef::named("Pet"), TypeRef::named("PetMap")};
    m.schemas.insert_or_assign("Both", schema("Both", k(std::move(all))));
  }
  {
    // Alias, Nullable around an enum, Any, Never, Null, a two-item tuple and an empty tuple each
    // appear once here.
    m.schemas.insert_or_assign("PetAlias", schema("PetAlias", k(kind::Alias{TypeRef::named("Pet")})));
    kind::Enum inner;
    inner.variants.push_back(EnumVariant{JsonValue(1), std::nullopt, std::nullopt});
    inner.base = Box<TypeKind>(k(kind::Integer{}));
    m.schemas.insert_or_assign(
        "MaybeOne", schema("MaybeOne", k(kind::Nullable{Box<TypeKind>(k(std::move(inner)))})));
    m.schemas.insert_or_assign("Anything", schema("Anything", k(kind::Any{})));
    m.schemas.insert_or_assign("Nothing", schema("Nothing", k(kind::Never{})));
    m.schemas.insert_or_assign("JustNull", schema("JustNull", k(kind::Null{})));
    kind::Tuple tuple;
    tuple.items = {inl("PairFirst", k(kind::Bool{})), TypeRef::named("Pet")};
    m.schemas.insert_or_assign("Pair", schema("Pair", k(std::move(tuple))));
    m.schemas.insert_or_assign("Unit", schema("Unit", k(kind::Tuple{})));
  }
  {
    // A generic envelope with every optional schema member present.
    kind::Object obj;
    // The properties refer to the type parameters T and U, which this schema declares in
    // `type_params` below.
    obj.properties.insert_or_assign("data", prop(inl("PageData", k(kind::TypeParam{"T"})), true));
    obj.properties.insert_or_assign("meta", prop(inl("PageMeta", k(kind::TypeParam{"U"}))));
    obj.additional.v = AdditionalProperties::Any{};
    Schema page = schema("Page", k(std::move(obj)));
    page.description = "a page";
    page.deprecated = true;
    // `synthesized_from` and `type_params`, together with the description and the deprecated flag,
    // fill every optional schema member at once.
    page.synthesized_from = "listPets";
    page.type_params = {"T", "U"};
    m.schemas.insert_or_assign("Page", std::move(page));
  }

  {
    // PageOfPet binds T to a named reference and U to an inline array. PageOfNothing is an
    // instance of Page with no arguments, covering an empty argument map.
    OrderedMap<TypeRef> args;
    args.insert_or_assign("T", TypeRef::named("Pet"));
    kind::Array of_pets;
    of_pets.items = TypeRef::named("Pet");
    args.insert_or_assign("U", inl("PageOfPetU", k(std::move(of_pets))));
    m.instantiations.insert_or_assign("PageOfPet", TypeRef::instance("Page", std::move(args)));
    m.instantiations.insert_or_assign("PageOfNothing", TypeRef::instance("Page", {}));
  }

  // Operations: one with every member, one with nothing optional, one with
  // only a header parameter.
  {
    Operation op;
    op.id = "listPets";
    op.method = HttpMethod::Get;
    op.path = "/pets/{petId}";
    op.tags = {"pets", "read"};
    op.summary = "List pets";
    op.description = "Lists \"all\" pets";
    op.deprecated = true;
    // The operation lists one parameter of each style, so every ParameterStyle value is written
    // once. The header parameters carry Label and Matrix, so no style is checked against its
    // location here.
    op.parameters.path.push_back(param("petId", ParameterStyle::Simple, false));
    Parameter q = param("limit", ParameterStyle::Form, true);
    q.required = true;
    q.description = "page size";
    q.deprecated = true;
    op.parameters.query.push_back(q);
    op.parameters.query.push_back(param("ids", ParameterStyle::SpaceDelimited, false));
    op.parameters.query.push_back(param("names", ParameterStyle::PipeDelimited, false));
    op.parameters.query.push_back(param("filter", ParameterStyle::DeepObject, true));
    op.parameters.header.push_back(param("X-Label", ParameterStyle::Label, false));
    op.parameters.header.push_back(param("X-Matrix", ParameterStyle::Matrix, true));
    // The positional fields give the schema, required, description and content type.
    op.request_body = RequestBody{TypeRef::named("Pet"), true, "the pet", ContentType::Json};
    op.responses.success.status = 200;
    // The success schema is an instance reference with no arguments, a third TypeRef variant
    // beside the inline and named ones.
    op.responses.success.schema = TypeRef::instance("Page", {});
    op.responses.success.description = "ok";
    op.responses.success.headers.insert_or_assign("X-Rate", param("X-Rate", ParameterStyle::Simple, false));
    Response created;
    created.status = 201;
    // A 201 response with nothing but its status stands for the bare case in other_2xx.
    op.responses.other_2xx.push_back(created);
    Response not_found;
    not_found.status = 404;
    not_found.description = "missing";
    op.responses.errors.push_back(not_found);
    Response fallback;
    // The default response uses status 0 and carries only a schema.
    fallback.status = 0;
    fallback.schema = TypeRef::named("Pet");
    op.responses.default_response = fallback;
    // This requirement combines a scheme with scopes and one with none. The empty requirement
    // pushed after it is kept as its own entry.
    SecurityRequirement both;
    both.schemes.insert_or_assign("oauth", {"read", "write"});
    both.schemes.insert_or_assign("key", {});
    op.security.push_back(both);
    op.security.push_back(SecurityRequirement{});
    m.operations.push_back(std::move(op));
  }
  {
    // A HEAD operation with only its id, path and success status covers the case where every
    // optional operation member is absent.
    Operation op;
    op.id = "ping";
    op.method = HttpMethod::Head;
    op.path = "/ping";
    op.responses.success.status = 204;
    m.operations.push_back(std::move(op));
  }
  {
    // An OPTIONS operation with only a header parameter and an optional body without a
    // description.
    Operation op;
    op.id = "trace";
    op.method = HttpMethod::Options;
    op.path = "/trace";
    op.parameters.header.push_back(param("X-Trace", ParameterStyle::Simple, false));
    op.request_body = RequestBody{inl("TraceBody", k(kind::Any{})), false, std::nullopt, ContentType::Json};
    m.operations.push_back(std::move(op));
  }
  // Together with the three operations above, this list gives each of these HttpMethod values one
  // operation. Each id is built from the method's text form.
  const HttpMethod rest[] = {HttpMethod::Post, HttpMethod::Put, HttpMethod::Patch, HttpMethod::Delete,
                             HttpMethod::Trace};
  for (HttpMethod method : rest) {
    Operation op;
    op.id = std::string("method") + std::string(fmt_http_method(method));
    op.method = method;
    op.path = "/m";
    m.operations.push_back(std::move(op));
  }

  // Security schemes: every variant, optional members present and absent.
  m.security_schemes.insert_or_assign("bearer", SecurityScheme{scheme::HttpBearer{"JWT"}});
  // A bearer scheme without a format, beside the one above that has "JWT".
  m.security_schemes.insert_or_assign("bearer_plain", SecurityScheme{scheme::HttpBearer{}});
  m.security_schemes.insert_or_assign("basic", SecurityScheme{scheme::HttpBasic{}});
  // The three API key schemes cover each key location: cookie, header and query.
  m.security_schemes.insert_or_assign(
      "key", SecurityScheme{scheme::ApiKey{ApiKeyLocation::Cookie, "session"}});
  m.security_schemes.insert_or_assign(
      "header_key", SecurityScheme{scheme::ApiKey{ApiKeyLocation::Header, "X-Key"}});
  m.security_schemes.insert_or_assign(
      "query_key", SecurityScheme{scheme::ApiKey{ApiKeyLocation::Query, "key"}});
  {
    OAuthFlows flows;
    OAuthFlow implicit;
    implicit.authorization_url = "https://auth.example.com/authorize";
    implicit.scopes.insert_or_assign("write", "modify");
    implicit.scopes.insert_or_assign("read", "read \"things\"");
    flows.implicit = implicit;
    OAuthFlow password;
    password.token_url = "https://auth.example.com/token";
    password.refresh_url = "https://auth.example.com/refresh";
    flows.password = password;
    // Password sets only the token and refresh URLs. Client credentials is present but empty. Each
    // flow leaves a different mix of members absent.
    flows.client_credentials = OAuthFlow{};
    OAuthFlow code;
    code.authorization_url = "https://auth.example.com/authorize";
    code.token_url = "https://auth.example.com/token";
    flows.authorization_code = code;
    m.security_schemes.insert_or_assign("oauth", SecurityScheme{scheme::OAuth2{Box<OAuthFlows>(flows)}});
    // An OAuth2 scheme with no flows at all.
    m.security_schemes.insert_or_assign("oauth_empty", SecurityScheme{scheme::OAuth2{}});
  }
  m.security_schemes.insert_or_assign(
      "oidc", SecurityScheme{scheme::OpenIdConnect{"https://example.com/.well-known/openid-configuration"}});

  // Sets byte i to i*8+1, giving 1, 9, 17 and so on. The bytes are distinct, so any reordering
  // shows up in the hex text.
  for (std::size_t i = 0; i < m.source_hash.size(); ++i)
    m.source_hash[i] = static_cast<std::uint8_t>(i * 8 + 1);
  return m;
}

// ---------------------------------------------------------------- tests

TEST(PrintIr, EveryVariantGolden) {
  // The writer's output does not end in a newline, as EmptyModel's expected text shows. The golden
  // file holds a trailing one, so it is appended before the comparison.
  testing::expect_golden(QUILLMERE_TEST_DATA "/print_ir/every_variant.json",
                         write_api_model_json(every_variant_model()) + "\n");
}

// Writing a model and a copy of it must give identical bytes. Any order taken from addresses or
// hashing would break this.
TEST(PrintIr, SameModelSameBytes) {
  const ApiModel m = every_variant_model();
  const ApiModel copy = m;
  EXPECT_EQ(write_api_model_json(m), write_api_model_json(copy));
}

// With nothing set, `schemas` is still written as an empty object. Operations, instantiations and
// security schemes do not appear, and the default hash is written as 64 zero digits.
TEST(PrintIr, EmptyModel) {
  ApiModel m;
  m.spec.title = "T";
  m.spec.version = "1";
  const std::string expected =
      "{\n"
      "  \"spec\": {\n"
      "    \"title\": \"T\",\n"
      "    \"version\": \"1\"\n"
      "  },\n"
      "  \"schemas\": {},\n"
      "  \"source_hash\": \"" + std::string(64, '0') + "\"\n"
      "}";
  EXPECT_EQ(write_api_model_json(m), expected);
}

// Pins the exact layout for one small model. It checks two-space indentation, the order of keys,
// inline references as `"ref": "inline"` with a `"value"`, and `"required": true` on the property.
TEST(PrintIr, PetExample) {
  ApiModel m;
  m.spec.title = "Pets";
  m.spec.version = "1.0";
  kind::Object obj;
  obj.properties.insert_or_assign("name", prop(inl("PetName", k(kind::String{})), true));
  obj.additional.v = AdditionalProperties::Forbidden{};
  m.schemas.insert_or_assign("Pet", schema("Pet", k(std::move(obj))));
  // Each of the 32 hash bytes is 0xab, which the writer renders in lowercase hex.
  m.source_hash.fill(0xab);
  const std::string expected = R"({
  "spec": {
    "title": "Pets",
    "version": "1.0"
  },
  "schemas": {
    "Pet": {
      "id": "Pet",
      "kind": {
        "kind": "object",
        "properties": {
          "name": {
            "schema": {
              "ref": "inline",
              "value": {
                "id": "PetName",
                "kind": {
                  "kind": "string"
                }
              }
            },
            "required": true
          }
        },
        "additional": {
          "additional": "forbidden"
        }
      }
    }
  },
  "source_hash": "HASH"
})";
  // The hash is 32 bytes of 0xab: "ab" repeated 32 times.
  std::string hash;
  for (int i = 0; i < 32; ++i) hash += "ab";
  std::string want = expected;
  // Substitutes the 64 hex digits for the HASH placeholder in the raw-string layout.
  want.replace(want.find("HASH"), 4, hash);
  EXPECT_EQ(write_api_model_json(m), want);
}

TEST(PrintIr, NonFiniteFloatsAreNull) {
  ApiModel m;
  kind::Number n;
  // Infinite bounds cannot be written as JSON numbers. Both must come out as null.
  n.constraints.maximum = std::numeric_limits<double>::infinity();
  n.constraints.minimum = -std::numeric_limits<double>::infinity();
  m.schemas.insert_or_assign("N", schema("N", k(n)));
  const std::string out = write_api_model_json(m);
  // The trailing comma after minimum, and none after maximum, holds minimum before maximum with
  // maximum as the last constraint key.
  EXPECT_NE(out.find("\"minimum\": null,\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\"maximum\": null\n"), std::string::npos) << out;
}

TEST(PrintIr, OperationParameterLayout) {
  ApiModel m;
  Operation op;
  op.id = "a";
  op.path = "/a";
  // The same operation is pushed twice: first with no parameters, then with one header parameter
  // added.
  m.operations.push_back(op);
  op.parameters.header.push_back(param("X", ParameterStyle::Simple, false));
  m.operations.push_back(op);
  const std::string out = write_api_model_json(m);
  // An operation with no parameters still writes `parameters` as an empty object. The six spaces
  // of indentation match an operation field.
  EXPECT_NE(out.find("      \"parameters\": {},\n"), std::string::npos) << out;
  const auto second = out.find("      \"parameters\": {\n        \"header\": [");
  EXPECT_NE(second, std::string::npos) << out;
  // Location lists that are empty are left out even when another location holds a parameter.
  EXPECT_EQ(out.find("\"path\": ["), std::string::npos);
  EXPECT_EQ(out.find("\"query\""), std::string::npos);
  // A false explode is still written; a false required is not.
  EXPECT_NE(out.find("\"explode\": false"), std::string::npos);
  // No parameter in this model is required, so the key never appears. Explode is written even when
  // false.
  EXPECT_EQ(out.find("\"required\""), std::string::npos);
}

}  // namespace
}  // namespace quillmere
