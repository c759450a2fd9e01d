/*
 * Checks that copies of model values are deep: nested Box, inline schema references and OAuth
 * flows can be changed in a copy without touching the source. Checks that each kind of ordered map
 * keeps insertion order through a copy, and that its lookups still work on the copy. Also pins how
 * JsonValue orders object keys and stores integers, and the three text forms of each HttpMethod.
 */
#include "quillmere/core/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/http_method.h"

namespace quillmere {
namespace {

template <class V>
std::vector<std::string> keys(const OrderedMap<V>& map) {
  std::vector<std::string> out;
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

// array of inline(nullable(enum ["a", "b"]))
TypeKind array_of_nullable_enum() {
  kind::Enum e;
  e.variants.push_back(EnumVariant{JsonValue("a"), std::nullopt, std::nullopt});
  e.variants.push_back(EnumVariant{JsonValue("b"), std::nullopt, std::nullopt});
  // The enum carries a string base type besides its variants, so the copy must duplicate that Box
  // as well.
  e.base = Box<TypeKind>(TypeKind{kind::String{}});
  Schema item;
  item.id = "Item";
  item.kind = TypeKind{kind::Nullable{Box<TypeKind>(TypeKind{std::move(e)})}};
  kind::Array arr;
  arr.items = TypeRef::inline_schema(std::move(item));
  return TypeKind{std::move(arr)};
}

// Goes from Array to its InlineRef item, through Nullable, to the Enum. It expects exactly the
// shape array_of_nullable_enum builds and is not meant for anything else.
kind::Enum& enum_inside(TypeKind& k) {
  auto& inl = std::get<InlineRef>(k.get_if<kind::Array>()->items.v);
  return *inl.schema->kind.get_if<kind::Nullable>()->inner->get_if<kind::Enum>();
}

TEST(ModelCopy, ArrayOfInlineNullableEnumSharesNothing) {
  TypeKind source = array_of_nullable_enum();
  // Copy construction is what is under test. Each later change is made to the copy only, and the
  // source is checked afterwards.
  TypeKind copy = source;
  EXPECT_EQ(copy, source);
  // Distinct cells all the way down.
  EXPECT_NE(&enum_inside(copy), &enum_inside(source));
  enum_inside(copy).variants[0].value = JsonValue("changed");
  enum_inside(copy).variants.pop_back();
  EXPECT_EQ(enum_inside(source).variants.size(), 2u);
  EXPECT_EQ(enum_inside(source).variants[0].value, JsonValue("a"));
  // Once the copy is changed it must compare unequal, which shows equality compares contents and
  // not identity.
  EXPECT_NE(copy, source);

  // The same for a type reference and a schema.
  Schema s;
  s.id = "S";
  s.kind = array_of_nullable_enum();
  // inline_schema takes the schema by value here, so `s` is still usable for the Schema copy
  // below.
  TypeRef ref = TypeRef::inline_schema(s);
  TypeRef ref_copy = ref;
  Schema s_copy = s;
  enum_inside(std::get<InlineRef>(ref_copy.v).schema->kind).variants.clear();
  enum_inside(s_copy.kind).variants.clear();
  // Clearing the enum through both copies leaves both two-variant originals intact.
  EXPECT_EQ(enum_inside(std::get<InlineRef>(ref.v).schema->kind).variants.size(), 2u);
  EXPECT_EQ(enum_inside(s.kind).variants.size(), 2u);
}

TEST(ModelCopy, OrderedMapsKeepOrder) {
  // Enough keys to cross from scanned lookups to the hash index.
  const std::vector<std::string> names = {"zeta", "alpha", "mid", "b", "a", "Z", "_", "0",
                                          "k1",   "k10",   "k2",  "y", "x", "w", "v", "u",
                                          "t",    "s",     "r",   "q"};
  kind::Object obj;
  TypeInstance instance;
  Discriminator disc;
  Response response;
  OAuthFlow flow;
  // The same keys go into five different ordered maps, so each map type's copy is checked
  // separately.
  for (const auto& n : names) {
    obj.properties.insert_or_assign(n, Property{TypeRef::named(n), false, std::nullopt, false, std::nullopt});
    instance.args.insert_or_assign(n, TypeRef::named(n));
    disc.mapping.insert_or_assign(n, n + "Schema");
    response.headers.insert_or_assign(n, Parameter{});
    flow.scopes.insert_or_assign(n, "scope " + n);
  }
  const kind::Object obj_copy = obj;
  const TypeInstance instance_copy = instance;
  const Discriminator disc_copy = disc;
  const Response response_copy = response;
  const OAuthFlow flow_copy = flow;
  EXPECT_EQ(keys(obj_copy.properties), names);
  EXPECT_EQ(keys(instance_copy.args), names);
  EXPECT_EQ(keys(disc_copy.mapping), names);
  EXPECT_EQ(keys(response_copy.headers), names);
  EXPECT_EQ(keys(flow_copy.scopes), names);
  // Lookups in the copy still find every key at its own entry.
  for (const auto& n : names) {
    // find returns a pointer, and null means the key is absent, so each key is checked for null
    // before it is dereferenced.
    ASSERT_NE(disc_copy.mapping.find(n), nullptr);
    EXPECT_EQ(*disc_copy.mapping.find(n), n + "Schema");
  }
}

TEST(ModelCopy, WholeModelCopyIsIndependent) {
  ApiModel m;
  Schema s;
  s.id = "S";
  s.kind = array_of_nullable_enum();
  m.schemas.insert_or_assign("S", s);
  OAuthFlows flows;
  flows.implicit = OAuthFlow{};
  // OAuth2 holds its flows in a Box, which is one more indirection the whole-model copy must
  // duplicate.
  m.security_schemes.insert_or_assign("o", SecurityScheme{scheme::OAuth2{Box<OAuthFlows>(flows)}});
  ApiModel copy = m;
  EXPECT_EQ(copy, m);
  // Resetting one flow in the copy must leave the original's implicit flow present.
  std::get<scheme::OAuth2>(copy.security_schemes.find("o")->v).flows->implicit.reset();
  enum_inside(copy.schemas.find("S")->kind).variants.clear();
  EXPECT_TRUE(std::get<scheme::OAuth2>(m.security_schemes.find("o")->v).flows->implicit.has_value());
  EXPECT_EQ(enum_inside(m.schemas.find("S")->kind).variants.size(), 2u);
}

// Keys iterate in byte order, not insertion order. "B" sorts before "a" because capitals come
// first in ASCII. The two-byte non-ASCII key sorts last because its first byte is above every
// ASCII byte.
TEST(JsonValueModel, ObjectKeysSortedByBytes) {
  JsonValue::Object obj;
  obj.emplace("b", JsonValue(1));
  obj.emplace("a", JsonValue(2));
  obj.emplace("B", JsonValue(3));
  obj.emplace("\xc3\xa9", JsonValue(4));
  std::vector<std::string> order;
  for (const auto& [k, v] : obj) order.push_back(k);
  EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9"}));
}

// Negative integers are held as int64 and every non-negative one as uint64. That holds even for 0
// built from an int64, and for the largest int64, so the alternative depends on the value and not
// on the constructor's type.
TEST(JsonValueModel, IntegerSignedness) {
  struct Case {
    JsonValue value;
    bool is_signed;
  };
  const Case cases[] = {
      {JsonValue(-1), true},
      {JsonValue(std::int64_t{-9223372036854775807LL - 1}), true},
      {JsonValue(0), false},
      {JsonValue(std::int64_t{0}), false},
      {JsonValue(7), false},
      {JsonValue(std::int64_t{9223372036854775807LL}), false},
      {JsonValue(std::uint64_t{18446744073709551615ULL}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::holds_alternative<std::int64_t>(c.value.v), c.is_signed);
    EXPECT_EQ(std::holds_alternative<std::uint64_t>(c.value.v), !c.is_signed);
  }
  // An integer never equals a float of the same value.
  EXPECT_NE(JsonValue(1), JsonValue(1.0));
}

// Each method has a capitalized display form, an upper-case JSON form, and the lower-case form
// OpenAPI uses as a path-item key.
TEST(HttpMethodText, ThreeForms) {
  struct Case {
    HttpMethod method;
    const char* text;
    const char* json;
    const char* key;
  };
  const Case cases[] = {
      {HttpMethod::Get, "Get", "GET", "get"},
      {HttpMethod::Post, "Post", "POST", "post"},
      {HttpMethod::Put, "Put", "PUT", "put"},
      {HttpMethod::Patch, "Patch", "PATCH", "patch"},
      {HttpMethod::Delete, "Delete", "DELETE", "delete"},
      {HttpMethod::Head, "Head", "HEAD", "head"},
      {HttpMethod::Options, "Options", "OPTIONS", "options"},
      {HttpMethod::Trace, "Trace", "TRACE", "trace"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fmt_http_method(c.method), c.text);
    EXPECT_EQ(http_method_json(c.method), c.json);
    EXPECT_EQ(http_method_key(c.method), c.key);
  }
}

}  // namespace
}  // namespace quillmere
