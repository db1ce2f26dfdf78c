#pragma once
// The outcome of a parse, load or factory call: a value, or an error text.
#include <optional>
#include <utility>

#include "framework/core/String.h"

namespace morvel {

template <typename T>
class Result {
public:
    // A success holding the value.
    static Result ok(T value) { return Result(std::move(value)); }
    // A failure; an empty text is stored as "error", so a failure always says something.
    static Result fail(String error) { return Result(std::move(error), 0); }

    // A success exactly when the value is present.
    bool succeeded() const noexcept { return value_.has_value(); }
    bool failed() const noexcept { return !value_.has_value(); }
    explicit operator bool() const noexcept { return value_.has_value(); }

    // The value; only on a success.
    T& getValue() & { return *value_; }
    const T& getValue() const& { return *value_; }
    // Moves the value out; the result holds no value afterwards.
    T takeValue() {
        T value = std::move(*value_);
        value_.reset();
        return value;
    }

    // Empty on a success.
    const String& getError() const noexcept { return error_; }

private:
    explicit Result(T value) : value_(std::move(value)) {}
    Result(String error, int) : error_(error.isEmpty() ? String("error") : std::move(error)) {}

    std::optional<T> value_;
    String error_;
};

}  // namespace morvel
