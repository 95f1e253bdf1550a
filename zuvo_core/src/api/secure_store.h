#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <optional>
#include <stdexcept>

namespace zuvo {

// The operating system's per-user secure storage of short texts by key. Every call is a request
// with an answer; a store that cannot do its job throws SecureStoreError.
class SecureStore {
  public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class SecureStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Keeps entries for this run only; used where no secure store exists, and in tests.
class MemorySecureStore final : public SecureStore {
  public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    int reads = 0;  // how often read was called; lets tests see the cache at work

  private:
    QHash<QString, QString> entries_;
};

}  // namespace zuvo
