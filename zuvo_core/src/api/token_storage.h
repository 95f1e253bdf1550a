#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "api/secure_store.h"

namespace zuvo {

// The bearer token: kept in secure storage under one key, with an in-memory copy. Writes and
// clears set the copy first, so requests that start afterwards see the new state at once.
class TokenStorage {
  public:
    static constexpr const char* kDefaultKey = "zuvo.token.app";

    TokenStorage(QString key, std::shared_ptr<SecureStore> store);

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<void> write(QString token);
    QCoro::Task<void> clear();

    const QString& key() const { return key_; }

  private:
    QString key_;
    std::shared_ptr<SecureStore> store_;
    bool cached_ = false;
    std::optional<QString> token_;
};

}  // namespace zuvo
