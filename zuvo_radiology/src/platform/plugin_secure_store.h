#pragma once

#include "api/secure_store.h"

namespace zuvo::runtime {
class SecureStoragePlugin;
}

namespace zuvo {

// The token's secure store, reached through the host's secure-storage plug-in.
class PluginSecureStore final : public SecureStore {
  public:
    explicit PluginSecureStore(runtime::SecureStoragePlugin* plugin) : plugin_(plugin) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

  private:
    runtime::SecureStoragePlugin* plugin_;
};

}  // namespace zuvo
