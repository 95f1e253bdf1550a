/*
 * Implements MemorySecureStore over a QHash. No call ever suspends, and read counts every call in
 * reads, found or not.
 */
#include "api/secure_store.h"

namespace zuvo {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    ++reads;
    auto it = entries_.constFind(key);
    co_return it == entries_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    entries_.remove(key);
    co_return;
}

}  // namespace zuvo
