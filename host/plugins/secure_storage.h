#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::host {

// Entries held in memory for this run only: where the machine has no secure store. The token is
// then asked for again at the next start rather than written anywhere in the clear.
class MemorySecureStorage final : public runtime::SecureStoragePlugin {
  public:
    MemorySecureStorage();
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override { return false; }

  private:
    QHash<QString, QString> entries_;
};

// All entries as one JSON object in one file whose bytes are protected for the current user.
// Every change rewrites the whole file, atomically. The protection is a seam: the Windows build
// uses the system's data protection, tests a reversible stand-in.
class ProtectedFileStorage final : public runtime::SecureStoragePlugin {
  public:
    struct Protection {
        std::function<QByteArray(const QByteArray&)> protect;    // throw PluginError on failure
        std::function<QByteArray(const QByteArray&)> unprotect;  // throw PluginError on failure
    };
    ProtectedFileStorage(QString path, Protection protection);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override { return true; }

    const QString& path() const { return path_; }

  private:
    QJsonObject load() const;
    QJsonObject loadForChange() const;
    void save(const QJsonObject& entries) const;

    QString path_;
    Protection protection_;
};

// The desktop's Secret Service (or the keychain of the system) through QtKeychain. When the
// session has no such service, entries live in memory for the run and a notice is given once.
class KeychainSecureStorage final : public runtime::SecureStoragePlugin {
  public:
    explicit KeychainSecureStorage(QString service);
    ~KeychainSecureStorage() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override;

  private:
    bool useMemory();

    QString service_;
    std::optional<bool> available_;  // asked once, on first use
    std::unique_ptr<MemorySecureStorage> memory_;
};

// Whether this session has a service that keeps secrets (Linux: the Secret Service or KWallet
// on the session bus).
bool secretServiceAvailable();

void registerSecureStoragePlugin(runtime::PluginRegistrar& registrar);

}  // namespace zuvo::host
