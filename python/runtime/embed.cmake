# Writes a C++ header holding the bytes of the runtime sources, so the
# emitter carries them while they stay real Python files in the repository.
#   cmake -DOUTPUT=<header> -DNAMES=<n1;n2;...> -DFILES=<f1;f2;...> -P embed.cmake
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(text "// Generated at build time from python/runtime; do not edit.\n#pragma once\n#include <string_view>\n\nnamespace quillmere::python::runtime {\n")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "inline constexpr char ${name}_bytes[] = {${bytes}'\\0'};\n")
  string(APPEND text "inline constexpr std::string_view ${name}{${name}_bytes, ${size}};\n")
endforeach()
string(APPEND text "}  // namespace quillmere::python::runtime\n")
file(WRITE "${OUTPUT}" "${text}")
