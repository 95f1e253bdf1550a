/*
 * Forwards a link to the desktop's default handler only when isOpenableLink accepts it, logging
 * and answering false otherwise.
 */
#include "link_opening.h"

#include <QDebug>
#include <QDesktopServices>

namespace zuvo::host {

bool isOpenableLink(const QUrl& url) {
    if (!url.isValid()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        return !url.host().isEmpty();
    }
    // mailto and tel carry their target in the path, e.g. "tel:+201012345678"; an empty target is
    // refused.
    return (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel")) &&
           !url.path().isEmpty();
}

QCoro::Task<bool> DesktopLinkOpening::open(QUrl url) {
    if (!isOpenableLink(url)) {
        qWarning() << "refused to open an address of scheme" << url.scheme();
        co_return false;
    }
    co_return QDesktopServices::openUrl(url);
}

void registerLinkOpeningPlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<DesktopLinkOpening>());
}

}  // namespace zuvo::host
