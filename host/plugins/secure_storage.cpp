/*
 * Holds two back ends for secrets. MemorySecureStorage keeps a hash for the run.
 * ProtectedFileStorage keeps nothing in memory: each read loads and unprotects the whole file.
 * Each write or remove loads it, changes one key, then protects and saves the whole object again.
 */
#include "secure_storage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace zuvo::host {

namespace {
void noticeNoSecureStore() {
    // Shared by every instance, so several memory stores still warn only once per process.
    static bool told = false;
    if (!told) {
        told = true;
        qWarning("No secure store on this machine: the sign-in is kept for this run only.");
    }
}
}  // namespace

MemorySecureStorage::MemorySecureStorage() {
    noticeNoSecureStore();
}

QCoro::Task<std::optional<QString>> MemorySecureStorage::read(QString key) {
    auto it = entries_.constFind(key);
    if (it == entries_.constEnd()) {
        co_return std::nullopt;
    }
    co_return std::optional<QString>(*it);
}

QCoro::Task<void> MemorySecureStorage::write(QString key, QString value) {
    entries_.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecureStorage::remove(QString key) {
    entries_.remove(key);
    co_return;
}

ProtectedFileStorage::ProtectedFileStorage(QString path, Protection protection)
    : path_(std::move(path)), protection_(std::move(protection)) {}

QJsonObject ProtectedFileStorage::load() const {
    QFile file(path_);
    // A missing file is simply an empty store; any other failure to open or decode throws.
    if (!file.exists()) {
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw runtime::PluginError("secure storage cannot be read: " +
                                   file.errorString().toStdString());
    }
    const QByteArray plain = protection_.unprotect(file.readAll());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(plain, &error);
    // JSON that is valid but not an object, such as an array, counts as damage just like
    // unreadable bytes.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw runtime::PluginError("secure storage is damaged");
    }
    return document.object();
}

void ProtectedFileStorage::save(const QJsonObject& entries) const {
    const QByteArray sealed =
        protection_.protect(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    // The folder is made on every save so the first write works; if that fails, the open below
    // fails and reports it.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // Written beside and renamed over: a crash mid-write leaves the previous file whole.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly) || file.write(sealed) != sealed.size() || !file.commit()) {
        throw runtime::PluginError("secure storage cannot be written: " +
                                   file.errorString().toStdString());
    }
}

QCoro::Task<std::optional<QString>> ProtectedFileStorage::read(QString key) {
    const QJsonObject entries = load();
    const QJsonValue value = entries.value(key);
    // A missing key and a non-string value both read as absent.
    if (!value.isString()) {
        co_return std::nullopt;
    }
    co_return std::optional<QString>(value.toString());
}

// Only write and remove use this; read still throws, so a damaged file reports an error on reading
// but is replaced on the next change.
QJsonObject ProtectedFileStorage::loadForChange() const {
    try {
        return load();
    } catch (const runtime::PluginError& error) {
        // A file that can no longer be opened (damaged, or sealed for another account) would
        // otherwise refuse every sign-in from now on; the new entry replaces it.
        qWarning() << "secure storage starts afresh:" << error.what();
        return {};
    }
}

QCoro::Task<void> ProtectedFileStorage::write(QString key, QString value) {
    QJsonObject entries = loadForChange();
    entries.insert(key, value);
    save(entries);
    co_return;
}

QCoro::Task<void> ProtectedFileStorage::remove(QString key) {
    // Removing with no file present does nothing, so no empty file gets created.
    if (!QFile::exists(path_)) {
        co_return;
    }
    QJsonObject entries = loadForChange();
    entries.remove(key);
    save(entries);
}

}  // namespace zuvo::host
