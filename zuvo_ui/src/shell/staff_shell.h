#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "models/models.h"

class QLabel;
class QToolButton;
class QBoxLayout;

namespace zuvo::ui {

class Router;

struct StaffDestination {
    QString label;
    QString icon;
    QString selectedIcon;
};

// The facility's name, with a menu to switch when the person works for several facilities.
class FacilityBar final : public QWidget {
    Q_OBJECT
  public:
    explicit FacilityBar(std::function<void(const Membership&)> choose, QWidget* parent = nullptr);
    void setSession(const std::vector<Membership>& memberships,
                    const std::optional<Membership>& current);
    // Active and pending facilities: the ones the menu offers.
    static std::vector<Membership> choices(const std::vector<Membership>& memberships);
    QToolButton* menuButton() const { return menuButton_; }

  private:
    std::function<void(const Membership&)> choose_;
    QLabel* name_;
    QToolButton* menuButton_;
};

// The home shell: navigation (a side rail from 840 pixels wide, a bottom bar below), the facility
// bar, the pending banner, the branch area, the orders badge and the background refresh.
class StaffShell final : public QWidget {
    Q_OBJECT
  public:
    struct Config {
        std::vector<StaffDestination> destinations;
        QString kindWord;
        std::function<void(int tick)> onTick;
        int badgeTab = 1;
        QString newOrderMessage;
        int pollMs = 20000;
        std::function<void(const Membership&)> select;
    };

    StaffShell(Config config, Router& router, QWidget* branchArea, QWidget* parent = nullptr);

    void setSession(const std::vector<Membership>& memberships,
                    const std::optional<Membership>& current, bool pending);
    // None while the count is loading or failed.
    void setBadgeCount(std::optional<int> count);

    // The background refresh, callable from tests.
    void tick();
    void resumed();
    int tickCount() const { return ticks_; }

    bool usesRail() const;
    QLabel* badge() const { return badge_; }
    static constexpr int kRailMinWidth = 840;

  protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;

  private:
    void select(int index);
    void markSelected(int index);
    void placeNavigation();

    Config config_;
    Router& router_;
    std::vector<QToolButton*> railButtons_;
    std::vector<QToolButton*> barButtons_;
    QWidget* rail_;
    QWidget* railDivider_;
    QWidget* bottomBar_;
    FacilityBar* facilityBar_;
    QWidget* pendingBanner_;
    QLabel* badge_;
    QLabel* barBadge_;
    std::optional<int> badgeCount_;
    int ticks_ = 0;
    bool wasInactive_ = false;
    QObject* watchedWindow_ = nullptr;
};

}  // namespace zuvo::ui
