/*
 * Splits and checks the relative paths the writer handles, and names each file's temporary
 * sibling. temporary_path keeps the directory part and renames only the last component, through
 * temporary_name.
 */
#include "writer/relative_path.h"

#include "writer/manifest.h"
#include "writer/pending.h"

namespace quillmere {

// Always yields at least one component: "" gives {""}, "a//b" gives {"a","","b"} and "a/" gives
// {"a",""}.
std::vector<std::string_view> path_components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      parts.push_back(path.substr(start));
      return parts;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

bool is_reserved_path(std::string_view path) {
  return path == kManifestName || path == kLockName || path == kPendingName;
}

bool is_contained_path(std::string_view path) {
  if (path.empty()) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find('\0') != std::string_view::npos) return false;
  for (std::string_view part : path_components(path)) {
    // Empty components catch leading, trailing and doubled slashes.
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

std::string temporary_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(path.substr(0, name)) + temporary_name(path.substr(name));
}

std::string temporary_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A leading dot is not treated as an extension: ".env" gives ".env.quillmere-tmp", while
  // "page.html" gives "page.quillmere-tmp". As a result, "page.html" and "page.css" share one
  // sibling.
  if (dot == std::string_view::npos || dot == 0) {
    return std::string(file_name) + ".quillmere-tmp";
  }
  return std::string(file_name.substr(0, dot + 1)) + "quillmere-tmp";
}

}  // namespace quillmere
