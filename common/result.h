/*
 * Stores either a value or an Error in a variant, while Result<void> keeps a flag instead. TRY
 * unwraps a Result inside a function that itself returns a Result. On failure it hands the Error
 * back, and the caller's own Result type takes it.
 */
#pragma once
// Errors are values: a Result holds either the value or the exact text the user sees.
#include <string>
#include <utility>
#include <variant>

namespace fig {

struct Error {
    std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
public:
    // Both constructors are implicit, so a function returning Result<T> can return a T or an Error
    // directly.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // On a failed Result, std::get throws std::bad_variant_access, so check ok() first; error() on
    // success throws the same way.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    // The rvalue form moves the value out, which is how TRY yields it.
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).message; }
    // Moves the Error out so that it can be returned as another Result type.
    Error take_error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    void value() const {}
    const std::string& error() const { return error_.message; }
    Error take_error() && { return std::move(error_); }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace fig

// Returns the error of a failed Result from the enclosing function, or yields its value.
#define TRY(expression)                                  \
    ({                                                   \
        auto _try_result = (expression);                 \
        if (!_try_result.ok())                           \
            return std::move(_try_result).take_error();  \
        std::move(_try_result).value();                  \
    })
