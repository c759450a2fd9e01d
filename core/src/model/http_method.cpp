/*
 * Maps each HttpMethod to three spellings: capitalized, all upper case and all lower case. Each
 * table is indexed by the enum's numeric value, so the tables and the enum must list the methods
 * in the same order.
 */
#include "model/http_method.h"

namespace quillmere {

std::string_view fmt_http_method(HttpMethod m) {
  static constexpr std::string_view names[] = {"Get",    "Post", "Put",     "Patch",
                                               "Delete", "Head", "Options", "Trace"};
  return names[static_cast<int>(m)];
}

std::string_view http_method_json(HttpMethod m) {
  static constexpr std::string_view names[] = {"GET",    "POST", "PUT",     "PATCH",
                                               "DELETE", "HEAD", "OPTIONS", "TRACE"};
  return names[static_cast<int>(m)];
}

std::string_view http_method_key(HttpMethod m) {
  static constexpr std::string_view names[] = {"get",    "post", "put",     "patch",
                                               "delete", "head", "options", "trace"};
  return names[static_cast<int>(m)];
}

}  // namespace quillmere
