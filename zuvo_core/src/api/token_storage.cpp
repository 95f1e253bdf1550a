#include "api/token_storage.h"

namespace zuvo {

TokenStorage::TokenStorage(QString key, std::shared_ptr<SecureStore> store)
    : key_(std::move(key)), store_(std::move(store)) {}

QCoro::Task<std::optional<QString>> TokenStorage::read() {
    // Returned as copies: g++ 12 moves from a member named in co_return.
    if (cached_) {
        co_return std::optional<QString>(token_);
    }
    auto stored = co_await store_->read(key_);
    // A write or clear that happened while we waited wins over what storage said before it.
    if (!cached_) {
        token_ = stored;
        cached_ = true;
    }
    co_return std::optional<QString>(token_);
}

QCoro::Task<void> TokenStorage::write(QString token) {
    token_ = token;
    cached_ = true;
    co_await store_->write(key_, token);
}

QCoro::Task<void> TokenStorage::clear() {
    token_.reset();
    cached_ = true;
    co_await store_->remove(key_);
}

}  // namespace zuvo
