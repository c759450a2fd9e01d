#include "ir/normalize/object.h"

#include <string_view>
#include <unordered_set>

#include "ir/normalize/schema.h"

namespace quillmere {

namespace {

// The facts a property keeps from its own mapping, also beside a `$ref`.
void read_property_facts(const DocumentValue& value, Property& property) {
  if (!value.as_mapping()) return;
  if (const DocumentValue* d = value.get("description"); d && d->as_string())
    property.description = *d->as_string();
  if (const DocumentValue* d = value.get("deprecated"); d && d->as_bool())
    property.deprecated = *d->as_bool();
  if (const DocumentValue* d = value.get("default")) property.default_value = literal_value(*d);
}

__attribute__((noinline)) Result<Property> lower_property(const DocumentValue& value,
                                                          const std::string& name,
                                                          bool required, NamingPath& path,
                                                          const std::string& object_location,
                                                          const LowerContext& context) {
  std::string location = object_location;
  location += "/properties/";
  location += name;
  path.push_back(name);
  Result<TypeRef> schema = lower_type_ref_in_place(value, path, location, context);
  path.pop_back();
  if (!schema) return unexpected(std::move(schema).error());
  Property property{std::move(schema).value(), required, std::nullopt, false, std::nullopt};
  read_property_facts(value, property);
  return property;
}

}  // namespace

Result<TypeKind> lower_object_in_place(const DocumentValue& mapping, NamingPath& path,
                                       const std::string& location, const LowerContext& context) {
  std::unordered_set<std::string_view> required;
  if (const DocumentValue* r = mapping.get("required"); r && r->as_sequence()) {
    for (const auto& member : *r->as_sequence())
      if (const std::string* s = member.as_string()) required.insert(*s);
  }

  kind::Object object;
  if (const DocumentValue* props = mapping.get("properties"); props && props->as_mapping()) {
    for (const auto& [key, value] : *props->as_mapping()) {
      const std::string* name = key.as_string();
      if (name == nullptr)
        return unexpected(CoreError::invalid_spec(location, "property name must be a string"));
      Property property = QM_TRY(lower_property(value, *name, required.contains(*name), path,
                                                location, context));
      // Two keys that differ only by a tag: the later replaces the value in
      // the first one's position.
      object.properties.insert_or_assign(*name, std::move(property));
    }
  }

  if (const DocumentValue* additional = mapping.get("additionalProperties")) {
    if (const bool* b = std::get_if<bool>(&additional->v)) {
      if (*b) object.additional.v = AdditionalProperties::Any{};
      else object.additional.v = AdditionalProperties::Forbidden{};
    } else {
      path.push_back("additional");
      Result<TypeRef> schema = lower_type_ref_in_place(*additional, path, location, context);
      path.pop_back();
      if (!schema) return unexpected(std::move(schema).error());
      object.additional.v = AdditionalProperties::Schema{std::move(schema).value()};
    }
  }
  return TypeKind{std::move(object)};
}

Result<TypeKind> lower_object(const DocumentValue& mapping, const NamingPath& path,
                              const std::string& location, const LowerContext& context) {
  NamingPath working = path;
  return lower_object_in_place(mapping, working, location, context);
}

Result<std::optional<Discriminator>> lower_discriminator(const DocumentValue& mapping,
                                                         const std::string& location) {
  const DocumentValue* d = mapping.get("discriminator");
  if (d == nullptr || !d->as_mapping()) return std::optional<Discriminator>();
  const DocumentValue* name = d->get("propertyName");
  if (name == nullptr || !name->as_string())
    return unexpected(CoreError::invalid_spec(location, "discriminator missing `propertyName`"));
  Discriminator out;
  out.property_name = *name->as_string();
  if (const DocumentValue* m = d->get("mapping"); m && m->as_mapping()) {
    static constexpr std::string_view kPrefix = "#/components/schemas/";
    for (const auto& [k, v] : *m->as_mapping()) {
      const std::string* key = k.as_string();
      const std::string* target = v.as_string();
      if (key == nullptr || target == nullptr) continue;
      std::string_view name_text = *target;
      if (name_text.starts_with(kPrefix)) name_text.remove_prefix(kPrefix.size());
      out.mapping.insert_or_assign(*key, std::string(name_text));
    }
  }
  return std::optional<Discriminator>(std::move(out));
}

}  // namespace quillmere
