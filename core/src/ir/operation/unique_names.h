#pragma once
// A growing set of taken names that hands out unique ones: the name itself
// when free, else name2, name3, ...  It remembers per name the next suffix
// to try, so claiming one popular name many times stays linear.  The hint
// is only a lower bound: names are never removed, so every suffix below it
// was taken when it was recorded and still is.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>

namespace quillmere {

class UniqueNames {
 public:
  UniqueNames() = default;
  explicit UniqueNames(std::set<std::string, std::less<>> taken) : taken_(std::move(taken)) {}
  UniqueNames(std::initializer_list<std::string> taken) : taken_(taken) {}

  bool contains(const std::string& name) const { return taken_.contains(name); }
  void insert(std::string name) { taken_.insert(std::move(name)); }

  // The first free name of candidate, candidate2, candidate3, ..., now taken.
  std::string claim(const std::string& candidate) {
    std::string name;
    auto hint = next_suffix_.find(candidate);
    if (hint == next_suffix_.end() && !taken_.contains(candidate)) {
      name = candidate;
    } else {
      std::uint64_t n = hint == next_suffix_.end() ? 2 : hint->second;
      while (taken_.contains(name = candidate + std::to_string(n))) ++n;
      next_suffix_[candidate] = n + 1;
    }
    taken_.insert(name);
    return name;
  }

 private:
  std::set<std::string, std::less<>> taken_;
  std::unordered_map<std::string, std::uint64_t> next_suffix_;
};

}  // namespace quillmere
