#pragma once
// The HTTP method as error locations spell it.
#include <string_view>

#include "quillmere/core/model.h"

namespace quillmere {

// "Get" ... "Trace".
std::string_view fmt_http_method(HttpMethod m);

}  // namespace quillmere
