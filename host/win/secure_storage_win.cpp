/*
 * Windows secure storage: a ProtectedFileStorage file in the per-user application data folder,
 * sealed and opened with the current user's data protection. run handles either direction and
 * throws PluginError on failure. Registration fails when there is no data folder.
 */
#include <dpapi.h>
#include <windows.h>

#include <QStandardPaths>

#include "../plugins/secure_storage.h"

namespace zuvo::host {

namespace {
QByteArray run(bool protect, const QByteArray& input) {
    DATA_BLOB in{static_cast<DWORD>(input.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(input.constData()))};
    DATA_BLOB out{};
    const BOOL ok = protect ? CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out)
                            : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                                 CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok) {
        throw runtime::PluginError(protect ? "secure storage cannot be sealed"
                                           : "secure storage cannot be opened");
    }
    // The output is copied out before the system-allocated buffer is zeroed and freed with
    // LocalFree, so no plaintext stays behind in that buffer.
    QByteArray result(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}
}  // namespace

// The secure store always exists on Windows: the current user's data protection.
bool secretServiceAvailable() {
    // Protection is tied to the user account, so no store has to be found first.
    return true;
}

void registerSecureStoragePlugin(runtime::PluginRegistrar& registrar) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) {
        // This throw reaches registerPlugins, which logs it and goes on with the other plug-ins.
        throw runtime::PluginError("no per-user application data folder");
    }
    ProtectedFileStorage::Protection protection{
        [](const QByteArray& plain) { return run(true, plain); },
        [](const QByteArray& sealed) { return run(false, sealed); },
    };
    registrar.publish(std::make_shared<ProtectedFileStorage>(
        folder + QStringLiteral("/secure_storage.dat"), std::move(protection)));
}

}  // namespace zuvo::host
