/*
 * Arms one single-shot timer per reply, owned by the reply so that it dies with it. The timer
 * first runs with the connect interval. Each progress, header or sent signal restarts it with the
 * receive interval, timing out aborts the reply, and finishing stops it.
 */
#include "api/reply_timeouts.h"

#include <QNetworkReply>
#include <QTimer>

namespace zuvo {

void armTimeouts(QNetworkReply* reply, std::chrono::milliseconds connect,
                 std::chrono::milliseconds receive) {
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    const auto activity = [timer, receive] { timer->start(receive); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, timer, activity);
    QObject::connect(reply, &QNetworkReply::downloadProgress, timer, activity);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, activity);
    QObject::connect(reply, &QNetworkReply::requestSent, timer, activity);
    timer->start(connect);
}

}  // namespace zuvo
