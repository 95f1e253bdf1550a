#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "shell/hub_tiles.h"

namespace zuvo::ui {

class Router;

// The settings tab: the user's card, the hub's tiles, the facility switch and sign-out.
class ProviderSettingsScreen final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        QString name;
        QString subtitle;
        bool canManage = false;
        std::function<QCoro::Task<void>()> logout;
        std::function<void()> switchFacility;  // none with a single membership
        std::vector<HubTile> tiles;
        std::function<void(const HubTile&)> openTile;
    };

    ProviderSettingsScreen(Config config, Router& router, QWidget* parent = nullptr);
    QCoro::Task<void> signOut();

  private:
    Config config_;
    Router& router_;
};

}  // namespace zuvo::ui
