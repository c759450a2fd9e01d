/*
 * Expected<T, E> holds either a value (variant index 0) or an error (index 1), and callers check
 * has_value() before reading either side, since the accessors only assert. Unexpected wraps an
 * error so that a return statement picks the error side even where E could also convert to T. The
 * void specialization keeps a flag beside an error instead of a variant. The QM_TRY macros unwrap
 * a result or return its error, so the enclosing function must return something an Unexpected of
 * that error converts to.
 */
#pragma once
// Errors are values: a fallible function returns Expected<T, E>, by default
// Result<T> = Expected<T, CoreError>.  Member names follow std::expected so a
// later move to C++23 stays mechanical.
#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace quillmere {

template <class E>
struct Unexpected {
  E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

template <class E>
Unexpected<std::decay_t<E>> unexpected(E&& e) {
  return {std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Expected {
 public:
  using value_type = T;
  using error_type = E;

  // Only when T is default-constructible; the default holds a value-initialized T, never an error.
  Expected()
    requires std::is_default_constructible_v<T>
      : v_(std::in_place_index<0>) {}
  Expected(const T& value) : v_(std::in_place_index<0>, value) {}
  Expected(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  // Excluding T, E and Expected keeps this converting constructor from competing with the copy,
  // value and error constructors. For example, a const char* builds a std::string value.
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, E> && !std::is_same_v<std::decay_t<U>, Expected>)
  Expected(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  Expected(const E& error) : v_(std::in_place_index<1>, error) {}
  Expected(E&& error) : v_(std::in_place_index<1>, std::move(error)) {}
  // G only has to convert to E, so a string literal can become a string error.
  template <class G>
  Expected(Unexpected<G> u) : v_(std::in_place_index<1>, std::move(u.error)) {}

  bool has_value() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }

  // Valid only on the value side; the check is an assert, so it is active only in builds without
  // NDEBUG.
  T& value() & { assert(has_value()); return *std::get_if<0>(&v_); }
  const T& value() const& { assert(has_value()); return *std::get_if<0>(&v_); }
  T&& value() && { assert(has_value()); return std::move(*std::get_if<0>(&v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { assert(!has_value()); return *std::get_if<1>(&v_); }
  const E& error() const& { assert(!has_value()); return *std::get_if<1>(&v_); }
  E&& error() && { assert(!has_value()); return std::move(*std::get_if<1>(&v_)); }

  // f must itself return an Expected type R that can be built from E, because an error is passed
  // on by constructing R from it and f is never called.
  template <class F>
  auto and_then(F&& f) && {
    using R = std::invoke_result_t<F, T&&>;
    if (has_value()) return std::forward<F>(f)(std::move(*this).value());
    return R(std::move(*this).error());
  }
  // Unlike and_then, f returns a plain U, which is wrapped into Expected<U, E>.
  template <class F>
  auto transform(F&& f) && {
    using U = std::invoke_result_t<F, T&&>;
    if (has_value()) return Expected<U, E>(std::forward<F>(f)(std::move(*this).value()));
    return Expected<U, E>(std::move(*this).error());
  }

 private:
  std::variant<T, E> v_;
};

// Success without a value.
struct Ok {
  bool operator==(const Ok&) const = default;
};

template <class E>
class [[nodiscard]] Expected<void, E> {
 public:
  Expected() = default;
  Expected(Ok) {}
  Expected(const E& error) : error_(error), failed_(true) {}
  Expected(E&& error) : error_(std::move(error)), failed_(true) {}
  template <class G>
  Expected(Unexpected<G> u) : error_(std::move(u.error)), failed_(true) {}

  bool has_value() const noexcept { return !failed_; }
  explicit operator bool() const noexcept { return has_value(); }
  void value() const { assert(has_value()); }
  E& error() & { assert(failed_); return error_; }
  const E& error() const& { assert(failed_); return error_; }
  E&& error() && { assert(failed_); return std::move(error_); }

 private:
  // Built even on success, so E must be default-constructible.
  E error_{};
  bool failed_ = false;
};

}  // namespace quillmere

// QM_TRY(expr): evaluates to the value of an Expected, or returns its error
// from the enclosing function.  QM_TRY_VOID for Expected<void, E>.
#define QM_TRY(...)                                                      \
  ({                                                                     \
    auto&& qm_try_r_ = (__VA_ARGS__);                                    \
    if (!qm_try_r_.has_value())                                          \
      return ::quillmere::unexpected(std::move(qm_try_r_).error());      \
    std::move(qm_try_r_).value();                                        \
  })

// The do/while(0) makes the macro one statement that needs a trailing semicolon. Unlike QM_TRY, it
// yields no value and needs no statement expression.
#define QM_TRY_VOID(...)                                                 \
  do {                                                                   \
    auto&& qm_try_r_ = (__VA_ARGS__);                                    \
    if (!qm_try_r_.has_value())                                          \
      return ::quillmere::unexpected(std::move(qm_try_r_).error());      \
  } while (0)
