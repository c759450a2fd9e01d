/*
 * Lowers object schemas and discriminators into the model. SchemaLowerer::object collects the
 * `required` names, puts an Object kind into the output, and lowers each property through
 * property(). property() pushes the property name onto the naming path, lowers the value's type,
 * then copies the facts kept beside it. `additionalProperties` becomes Any, Forbidden or a lowered
 * schema. lower_object runs a fresh SchemaLowerer over the shared context. lower_discriminator
 * maps each tag to a schema name, resolving component keys through ComponentNames and adding a tag
 * for each named variant that no entry covers.
 */
#include "ir/normalize/object.h"

#include <string_view>
#include <unordered_set>

#include "ir/normalize/refs.h"
#include "ir/normalize/schema.h"
#include "quillmere/core/case.h"

namespace quillmere {

namespace {

// The facts a property keeps from its own mapping, also beside a `$ref`.
__attribute__((noinline)) void read_property_facts(const DocumentValue& value,
                                                   Property& property) {
  // A value that is not a mapping has no facts to read, so the property keeps the defaults
  // add_property gave it.
  if (!value.as_mapping()) return;
  if (const DocumentValue* d = value.get("description"); d && d->as_string())
    property.description = *d->as_string();
  if (const DocumentValue* d = value.get("deprecated"); d && d->as_bool())
    property.deprecated = *d->as_bool();
  // A non-finite number as `default` is left out, so default_value stays unset rather than holding
  // that literal.
  if (const DocumentValue* d = value.get("default"); d && !is_non_finite_number(*d))
    property.default_value = literal_value(*d);
}

__attribute__((noinline)) std::string property_location(const std::string& object_location,
                                                        const std::string& name) {
  std::string location;
  // 12 is the length of "/properties/". For example, "#/components/schemas/Pet" and "name" give
  // "#/components/schemas/Pet/properties/name".
  location.reserve(object_location.size() + 12 + name.size());
  location += object_location;
  location += "/properties/";
  location += name;
  return location;
}

// The string members of `required`, for membership tests.
__attribute__((noinline)) std::unordered_set<std::string_view> required_names(
    const DocumentValue& mapping) {
  // The views point into the mapping's own strings, so the set is only valid while `mapping`
  // lives. Non-string members are skipped, and a `required` that is missing or not a sequence
  // gives an empty set.
  std::unordered_set<std::string_view> required;
  if (const DocumentValue* r = mapping.get("required"); r && r->as_sequence()) {
    for (const auto& member : *r->as_sequence())
      if (const std::string* s = member.as_string()) required.insert(*s);
  }
  return required;
}

__attribute__((noinline)) Property& add_property(kind::Object& object, const std::string& name,
                                                bool required) {
  // Assigning a fresh Property drops the schema and facts of an earlier entry with the same name.
  Property& p = object.properties.insert_or_assign(name, Property{});
  p.required = required;
  return p;
}

}  // namespace

bool SchemaLowerer::object(const DocumentValue& mapping, const std::string& location,
                           TypeKind& out) {
  // The required set is built before the emplace, which replaces whatever alternative `out` held.
  const std::unordered_set<std::string_view> required = required_names(mapping);
  kind::Object& object = out.v.emplace<kind::Object>();
  if (const DocumentValue* props = mapping.get("properties"); props && props->as_mapping()) {
    for (const auto& [key, value] : *props->as_mapping()) {
      const std::string* name = key.as_string();
      // fail records the error and returns false. `out` is left with the properties lowered so
      // far.
      if (name == nullptr) return fail(location, "property name must be a string");
      // Two keys that differ only by a tag: the later replaces the value in
      // the first one's position.
      Property& p = add_property(object, *name, required.contains(*name));
      if (!property(value, *name, location, p)) return false;
    }
  }

  if (const DocumentValue* additional = mapping.get("additionalProperties")) {
    // true gives Any and false gives Forbidden. Any other value is lowered as the schema of the
    // extra values.
    if (const bool* b = std::get_if<bool>(&additional->v)) {
      if (*b) object.additional.v.emplace<AdditionalProperties::Any>();
      else object.additional.v.emplace<AdditionalProperties::Forbidden>();
    } else {
      // The object's own location: only properties extend it.
      TypeRef& schema = object.additional.v.emplace<AdditionalProperties::Schema>().schema;
      // The segment is popped right after type_ref, whether or not it succeeds, so the naming path
      // is back to the object's own path before any return.
      push_segment("additional");
      const bool ok = type_ref(*additional, location, schema);
      pop_segment();
      if (!ok) return false;
    }
  }
  return true;
}

bool SchemaLowerer::property(const DocumentValue& value, const std::string& name,
                             const std::string& object_location, Property& out) {
  // The location is built from the object's location, not from the naming path, so error messages
  // point into the document.
  const std::string location = property_location(object_location, name);
  push_segment(name);
  const bool ok = type_ref(value, location, out.schema);
  pop_segment();
  // On failure the facts are not read and the caller stops at once.
  if (!ok) return false;
  read_property_facts(value, out);
  return true;
}

Result<TypeKind> lower_object(const DocumentValue& mapping, const NamingPath& path,
                              const std::string& location, const LowerContext& context) {
  // The lowerer starts from `path` and reads the context without copying it. Its recorded error is
  // moved out on failure.
  SchemaLowerer lowerer(context, path);
  TypeKind out;
  if (!lowerer.object(mapping, location, out)) return unexpected(lowerer.take_error());
  return out;
}

Result<std::optional<Discriminator>> lower_discriminator(const DocumentValue& mapping,
                                                         const std::string& location,
                                                         const ComponentNames* names,
                                                         const std::vector<TypeRef>* variants) {
  const DocumentValue* d = mapping.get("discriminator");
  // A missing or non-mapping `discriminator` is not an error: the schema simply has none.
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
      // Mapping entries whose key or target is not a string are skipped without an error.
      if (key == nullptr || target == nullptr) continue;
      std::string_view name_text = *target;
      const std::string* given = nullptr;
      if (name_text.starts_with(kPrefix)) {
        name_text.remove_prefix(kPrefix.size());
        if (names) {
          given = names->name_of(name_text);
          // The decoded form is tried only when the raw text names no component and holds "~" or
          // "%". For example, "#/components/schemas/a~1b" is looked up as the key "a/b".
          if (given == nullptr && name_text.find_first_of("~%") != std::string_view::npos)
            given = names->name_of(decode_pointer_fragment(name_text));
        }
      } else if (names) {
        // Without a match, the target is kept as written, with any pointer prefix already
        // stripped.
        given = names->name_of(name_text);  // a bare component key
      }
      // A component's entry names the schema the component became, so the
      // tag selects that variant whatever the key's spelling.
      out.mapping.insert_or_assign(*key, given ? *given : std::string(name_text));
    }
  }
  // A named variant that no entry names is selected by its component key as
  // the document writes it.  The key is entered only where it differs from
  // the schema's name: otherwise the name is that tag already.
  if (names && variants) {
    // These are the schema names some tag already selects, so a variant reached by an entry gets
    // no second tag.
    std::unordered_set<std::string> mapped;
    for (const auto& [tag, target] : out.mapping) mapped.insert(target);
    for (const TypeRef& variant : *variants) {
      const auto* named = std::get_if<NamedRef>(&variant.v);
      const std::string* key = named ? names->key_of(named->name) : nullptr;
      // A variant is skipped when it is not a named reference, not a component schema, already
      // selected by its own name, or when its key is already a tag. For example, key "pet" lowered
      // to "Pet" with no entry gives mapping["pet"] = "Pet".
      if (key == nullptr || *key == named->name || out.mapping.contains(*key)) continue;
      // The insert check keeps a schema named by two variants from getting its key entered twice.
      if (mapped.insert(named->name).second) out.mapping.insert_or_assign(*key, named->name);
    }
  }
  return std::optional<Discriminator>(std::move(out));
}

}  // namespace quillmere
