/*
 * Keeps a value or an Error in one variant, where the index alone tells which: 0 is the value, 1
 * the error. Callers test first, then read the matching side.
 */
#pragma once
// A value or the description of what failed. Nothing in weburl throws to its caller.

#include <string>
#include <utility>
#include <variant>

namespace weburl {

struct Error {
    std::string description;
};

template <class T>
class Expected {
  public:
    // Both constructors are implicit, so a function can return a plain value or an Error directly.
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // Reading the side that is not held throws std::bad_variant_access.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Error> state_;
};

}  // namespace weburl
