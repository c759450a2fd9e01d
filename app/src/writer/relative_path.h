#pragma once
// The one shape of path the writer acts on: relative to the output directory,
// "/"-separated, every component a plain name.
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// True when `path` is non-empty, does not start with "/", holds no backslash
// and no NUL, and none of its "/"-separated components is empty, "." or "..".
// Only such a path, joined to the output directory, stays inside it.
bool is_contained_path(std::string_view path);

// True for the writer's own files at the top of the output directory, the
// manifest, its lock file and the pending record: no generated file may
// replace them and no manifest entry may delete them.
bool is_reserved_path(std::string_view path);

// The components of a path accepted by is_contained_path.
std::vector<std::string_view> path_components(std::string_view path);

// The temporary sibling's file name: the extension (after the last ".",
// unless that "." is the name's first character) replaced by "quillmere-tmp",
// or ".quillmere-tmp" appended when there is none.
std::string temporary_name(std::string_view file_name);
// The relative path of the temporary sibling of the file at `path`.
std::string temporary_path(std::string_view path);

}  // namespace quillmere
