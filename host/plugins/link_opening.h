#pragma once

#include <QUrl>

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::host {

// Only web, mail and phone addresses leave the program: an address from the server must not
// start a local file or another program.
bool isOpenableLink(const QUrl& url);

class DesktopLinkOpening final : public runtime::LinkOpeningPlugin {
  public:
    QCoro::Task<bool> open(QUrl url) override;
};

void registerLinkOpeningPlugin(runtime::PluginRegistrar& registrar);

}  // namespace zuvo::host
