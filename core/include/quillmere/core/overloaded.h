#pragma once

namespace quillmere {

// Overload set for exhaustive std::visit: no catch-all, so a new variant
// breaks compilation wherever it must be handled.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace quillmere
