/*
 * Reads each platform address from its environment variable, trimmed, and falls back to the value
 * fixed at build time. The result is stripped of trailing slashes. attachmentUrl builds on
 * apiBaseUrl, so it follows the same override.
 */
#include "api/zuvo_config.h"

#include <QtGlobal>

namespace zuvo {

namespace {

QString setting(const char* variable, const char* builtIn) {
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    // A variable that is unset, or only whitespace, counts as absent.
    QString value = fromEnvironment.isEmpty() ? QString::fromUtf8(builtIn) : fromEnvironment;
    while (value.endsWith(QLatin1Char('/'))) {
        value.chop(1);
    }
    return value;
}

}  // namespace

QString ZuvoConfig::apiBaseUrl() {
    return setting("ZUVO_API_BASE_URL", ZUVO_DEFAULT_API_BASE_URL);
}

QString ZuvoConfig::realtimeUrl() {
    return setting("ZUVO_REALTIME_URL", ZUVO_DEFAULT_REALTIME_URL);
}

QString ZuvoConfig::whatsAppUrl() {
    return setting("ZUVO_WHATSAPP_URL", ZUVO_DEFAULT_WHATSAPP_URL);
}

QString ZuvoConfig::attachmentUrl(qint64 id) {
    return apiBaseUrl() + QStringLiteral("/attachments/") + QString::number(id);
}

}  // namespace zuvo
