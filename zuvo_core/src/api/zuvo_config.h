#pragma once

#include <QString>

namespace zuvo {

// Where the platform lives. Both addresses are settings: a value fixed when the program is built,
// replaced at run time by the environment variables ZUVO_API_BASE_URL and ZUVO_REALTIME_URL.
struct ZuvoConfig {
    static QString apiBaseUrl();
    static QString realtimeUrl();
    static QString attachmentUrl(qint64 id);
    // WhatsApp's click-to-chat service (ZUVO_WHATSAPP_URL); a chat is this address + "/" + number.
    static QString whatsAppUrl();
};

}  // namespace zuvo
