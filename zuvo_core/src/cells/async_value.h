#pragma once

#include <QString>
#include <exception>
#include <optional>

#include "api/api_exception.h"

namespace zuvo::cells {

// The value of an asynchronous cell: loading, failed or data. A reload keeps the previous data so
// that screens go on showing it while the new answer is on its way.
template <class T>
class AsyncValue {
  public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.loading_ = true;
        v.data_ = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.data_ = std::move(value);
        return v;
    }
    static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.error_ = std::move(error);
        v.data_ = std::move(previous);
        return v;
    }

    bool isLoading() const { return loading_; }
    bool hasError() const { return error_ != nullptr; }
    bool hasValue() const { return data_.has_value(); }
    // Loading while data from before is still at hand.
    bool isRefreshing() const { return loading_ && data_.has_value(); }
    // The data, or the previous data while reloading or after a failed reload.
    const T* value() const { return data_ ? &*data_ : nullptr; }
    std::exception_ptr error() const { return error_; }
    QString errorMessage(const QString& fallback = ApiException::kGeneric) const {
        return messageFor(error_, fallback);
    }

  private:
    bool loading_ = false;
    std::optional<T> data_;
    std::exception_ptr error_;
};

}  // namespace zuvo::cells
