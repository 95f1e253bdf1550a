/*
 * Stores secrets in the session's keychain through QtKeychain. It decides on first use whether a
 * secret service exists; if not, it falls back to a MemorySecureStorage for the whole run. Each
 * call creates one job, awaits its finished signal through finish and maps the job's error. A
 * missing entry reads as absent and is ignored on remove; any other error throws PluginError.
 */
#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QPointer>

#include "secure_storage.h"

namespace zuvo::host {

bool secretServiceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        return false;
    }
    const QStringList services = {QStringLiteral("org.freedesktop.secrets"),
                                  QStringLiteral("org.kde.kwalletd6"),
                                  QStringLiteral("org.kde.kwalletd5")};
    // Services already running on the bus are checked first; the activatable names below cover one
    // the bus would start on demand.
    for (const QString& service : services) {
        if (bus.interface()->isServiceRegistered(service).value()) {
            return true;
        }
    }
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    if (activatable.isValid()) {
        for (const QString& service : services) {
            if (activatable.value().contains(service)) {
                return true;
            }
        }
    }
    return false;
}

namespace {
// Runs one job to its end; the job deletes itself later.
QCoro::Task<QKeychain::Job*> finish(QKeychain::Job* job) {
    // Auto-delete is off so the caller can still read the job's error and data after finished;
    // deleteLater frees it only once control returns to the event loop.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never the plain-text settings file
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    job->deleteLater();
    co_return job;
}

[[noreturn]] void fail(const QKeychain::Job* job) {
    throw runtime::PluginError("secure storage: " + job->errorString().toStdString());
}
}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service) : service_(std::move(service)) {}

KeychainSecureStorage::~KeychainSecureStorage() = default;

bool KeychainSecureStorage::persistent() const {
    // Before the first call available_ is unset and this answers true; once the check finds no
    // service, the memory fallback makes it false.
    return !memory_ && available_.value_or(true);
}

bool KeychainSecureStorage::useMemory() {
    if (!available_) {
        // The bus is asked once; the answer, and the fallback if any, holds for the life of the
        // object.
        available_ = secretServiceAvailable();
        if (!*available_) {
            memory_ = std::make_unique<MemorySecureStorage>();
        }
    }
    return memory_ != nullptr;
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key) {
    if (useMemory()) {
        co_return co_await memory_->read(key);
    }
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(key);
    co_await finish(job);
    // A missing entry is the normal "nothing stored", not an error.
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        fail(job);
    }
    co_return std::optional<QString>(job->textData());
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value) {
    if (useMemory()) {
        co_await memory_->write(key, value);
        co_return;
    }
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(job);
    if (job->error() != QKeychain::NoError) {
        fail(job);
    }
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key) {
    if (useMemory()) {
        co_await memory_->remove(key);
        co_return;
    }
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    co_await finish(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(job);
    }
}

void registerSecureStoragePlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<KeychainSecureStorage>(QStringLiteral("zuvo_radiology")));
}

}  // namespace zuvo::host
