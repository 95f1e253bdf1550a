#include "platform/plugin_secure_store.h"

#include "zuvo/runtime/plugins.h"

namespace zuvo {

// Plug-in failures travel as the store's own error, so callers see one kind of failure.
QCoro::Task<std::optional<QString>> PluginSecureStore::read(QString key) {
    try {
        co_return co_await plugin_->read(key);
    } catch (const runtime::PluginError& e) {
        throw SecureStoreError(e.what());
    }
}

QCoro::Task<void> PluginSecureStore::write(QString key, QString value) {
    try {
        co_await plugin_->write(key, value);
    } catch (const runtime::PluginError& e) {
        throw SecureStoreError(e.what());
    }
}

QCoro::Task<void> PluginSecureStore::remove(QString key) {
    try {
        co_await plugin_->remove(key);
    } catch (const runtime::PluginError& e) {
        throw SecureStoreError(e.what());
    }
}

}  // namespace zuvo
