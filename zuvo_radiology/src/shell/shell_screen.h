#pragma once

#include <QWidget>

#include "cells/scope.h"

namespace zuvo::ui {
class Router;
class StaffShell;
}  // namespace zuvo::ui

namespace zuvo {

// This application's home shell: the shared staff shell configured with its tabs, the fresh-order
// badge, the new-order alert and the background refresh.
class ShellScreen final : public QWidget {
    Q_OBJECT
  public:
    ShellScreen(cells::Scope& scope, ui::Router& router, QWidget* branchArea,
                QWidget* parent = nullptr);
    ui::StaffShell* shell() const { return shell_; }
    // The tick action: orders every tick, the session every third.
    static void onTick(cells::Scope& scope, int tick);

  private:
    void watchBadge();

    cells::Scope& scope_;
    ui::StaffShell* shell_;
    cells::Subscription badge_;
};

// The home shell's tabs as this build has them, in order, with their branch paths.
struct ShellTab {
    QString path;
    QString label;
    QString icon;
    QString selectedIcon;
};
const std::vector<ShellTab>& shellTabs();

}  // namespace zuvo
