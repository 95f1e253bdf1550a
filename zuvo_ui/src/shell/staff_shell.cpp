/*
 * Holds the home shell around the router's branch area, plus the facility bar above it. The shell
 * keeps two parallel button sets, a side rail and a bottom bar, and shows one of them depending on
 * width. Both sets route presses through the router's selectBranch and follow its branchChanged
 * signal, so the checked tab always matches the router. A timer and window reactivation both drive
 * onTick with a running tick count. setBadgeCount updates the badges on the configured tab and
 * announces increases.
 */
#include "shell/staff_shell.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "format.h"
#include "kit/assets.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "router/router.h"
#include "signin/facility_blocked_screen.h"

namespace zuvo::ui {

// ---- FacilityBar --------------------------------------------------------------------------------

FacilityBar::FacilityBar(std::function<void(const Membership&)> choose, QWidget* parent)
    : QWidget(parent), choose_(std::move(choose)), name_(new QLabel), menuButton_(new QToolButton) {
    setObjectName(QStringLiteral("facilityBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->addWidget(iconBadge(QStringLiteral("storefront"), colors::teal, 18));
    name_->setObjectName(QStringLiteral("facilityName"));
    QFont f = name_->font();
    f.setWeight(QFont::DemiBold);
    name_->setFont(f);
    name_->setMinimumWidth(40);
    row->addWidget(name_, 1);
    menuButton_->setObjectName(QStringLiteral("facilityMenuButton"));
    menuButton_->setIcon(
        icon(QStringLiteral("expand_more"), ZuvoTheme::colors(ZuvoTheme::current()).text, 20));
    menuButton_->setToolTip(QStringLiteral("تغيير المنشأة"));
    // Instant popup opens the menu on any click, with no separate arrow area.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(menuButton_);
}

// Keeps the active and pending memberships in their given order, and drops every other membership.
std::vector<Membership> FacilityBar::choices(const std::vector<Membership>& memberships) {
    std::vector<Membership> out;
    for (const Membership& m : memberships) {
        if (m.isActive() || m.isPending()) {
            out.push_back(m);
        }
    }
    return out;
}

void FacilityBar::setSession(const std::vector<Membership>& memberships,
                             const std::optional<Membership>& current) {
    const QString name = current ? current->providerName : QString();
    // Elides to the bar's width minus 80 pixels, with a floor of 80. For example, a 300-pixel bar
    // gives 220 pixels of name, and a 120-pixel bar gives 80. The full name stays available in the
    // tooltip.
    name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, qMax(80, width() - 80)));
    name_->setToolTip(name);
    const std::vector<Membership> list = choices(memberships);
    // With one or no choice there is nothing to switch to, so the menu button is hidden.
    menuButton_->setVisible(list.size() > 1);
    // The menu is rebuilt on every session update so its entries and check mark match the new
    // list.
    auto* menu = new QMenu(menuButton_);
    menu->setObjectName(QStringLiteral("facilityMenu"));
    for (const Membership& m : list) {
        QAction* action = menu->addAction(m.providerName);
        const bool isCurrent = current && current->providerId == m.providerId;
        action->setCheckable(true);
        action->setChecked(isCurrent);
        // Picking the facility already shown does nothing. Only another facility reaches choose_.
        connect(action, &QAction::triggered, this, [this, m, isCurrent] {
            if (!isCurrent) {
                choose_(m);
            }
        });
    }
    if (QMenu* old = menuButton_->menu()) {
        // deleteLater defers deletion to the event loop. The old menu therefore survives until any
        // handler running from it, such as a choice that led to this new session, has returned.
        old->deleteLater();
    }
    menuButton_->setMenu(menu);
}

// ---- StaffShell ---------------------------------------------------------------------------------

namespace {

QToolButton* navButton(const StaffDestination& d) {
    auto* b = new QToolButton;
    b->setText(d.label);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(24, 24));
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setMinimumWidth(72);
    return b;
}

QLabel* badgeLabel(QWidget* parent) {
    auto* b = new QLabel(parent);
    b->setObjectName(QStringLiteral("ordersBadge"));
    b->setAlignment(Qt::AlignCenter);
    b->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 9px;"
                                    " padding: 0 5px; font-size: 9pt; font-weight: 600; }")
                         .arg(colors::red.name()));
    b->setMinimumSize(18, 18);
    b->hide();
    return b;
}

}  // namespace

StaffShell::StaffShell(Config config, Router& router, QWidget* branchArea, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), router_(router) {
    setObjectName(QStringLiteral("staffShell"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    rail_ = new QWidget;
    rail_->setObjectName(QStringLiteral("navigationRail"));
    auto* railLayout = new QVBoxLayout(rail_);
    railLayout->addWidget(new ZuvoLogo(config_.kindWord, 44), 0, Qt::AlignHCenter);
    railLayout->addSpacing(12);
    bottomBar_ = new QWidget;
    bottomBar_->setObjectName(QStringLiteral("bottomBar"));
    auto* barLayout = new QHBoxLayout(bottomBar_);
    // Each destination gets a rail button and a bar button, with the same index and the same
    // handler. Only one set is visible at a time, but both are always kept in sync.
    for (size_t i = 0; i < config_.destinations.size(); ++i) {
        QToolButton* r = navButton(config_.destinations[i]);
        QToolButton* b = navButton(config_.destinations[i]);
        r->setObjectName(QStringLiteral("railTab%1").arg(i));
        b->setObjectName(QStringLiteral("barTab%1").arg(i));
        connect(r, &QToolButton::clicked, this, [this, i] { select(int(i)); });
        connect(b, &QToolButton::clicked, this, [this, i] { select(int(i)); });
        railLayout->addWidget(r);
        barLayout->addWidget(b);
        railButtons_.push_back(r);
        barButtons_.push_back(b);
    }
    railLayout->addStretch();
    // The badges sit on the buttons of tab badgeTab, which defaults to 1. When that index is past
    // the last tab, they sit on the rail and the bar themselves.
    badge_ = badgeLabel(config_.badgeTab < int(railButtons_.size())
                            ? railButtons_[size_t(config_.badgeTab)]
                            : rail_);
    barBadge_ = badgeLabel(config_.badgeTab < int(barButtons_.size())
                               ? barButtons_[size_t(config_.badgeTab)]
                               : bottomBar_);
    outer->addWidget(rail_);
    railDivider_ = divider(Qt::Vertical);
    outer->addWidget(railDivider_);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Choosing another facility applies it through config_.select and then sends the router home,
    // so no page from the previous facility stays open.
    facilityBar_ = new FacilityBar([this](const Membership& m) {
        if (config_.select) {
            config_.select(m);
        }
        router_.go(QStringLiteral("/"));
    });
    column->addWidget(facilityBar_);
    pendingBanner_ = new PendingApprovalBanner;
    pendingBanner_->hide();
    column->addWidget(pendingBanner_);
    column->addWidget(branchArea, 1);
    column->addWidget(bottomBar_);
    outer->addLayout(column, 1);

    connect(&router_, &Router::branchChanged, this, &StaffShell::markSelected);
    // Marks the router's current branch right away, because branchChanged only reports later
    // changes.
    markSelected(router_.currentBranch());

    auto* timer = new QTimer(this);
    timer->setInterval(config_.pollMs);
    connect(timer, &QTimer::timeout, this, &StaffShell::tick);
    timer->start();
    placeNavigation();
}

// Reads the branch back from the router instead of trusting index. Re-marking is harmless even
// when branchChanged has already done it.
void StaffShell::select(int index) {
    router_.selectBranch(index);
    markSelected(router_.currentBranch());
}

// An index outside the tab range leaves every button unchecked and muted.
void StaffShell::markSelected(int index) {
    for (size_t i = 0; i < railButtons_.size(); ++i) {
        const bool on = int(i) == index;
        const StaffDestination& d = config_.destinations[i];
        const QColor color = on ? colors::teal : ZuvoTheme::colors(ZuvoTheme::current()).muted;
        const QIcon ic = icon(on ? d.selectedIcon : d.icon, color, 24);
        // Rail and bar buttons receive identical state, so switching layouts never shows a
        // different selection.
        for (QToolButton* b : {railButtons_[i], barButtons_[i]}) {
            b->setChecked(on);
            b->setIcon(ic);
            b->setStyleSheet(QStringLiteral("QToolButton { color: %1; }").arg(color.name()));
        }
    }
}

void StaffShell::setSession(const std::vector<Membership>& memberships,
                            const std::optional<Membership>& current, bool pending) {
    // With no current membership the facility bar is hidden, but its contents are still refreshed.
    facilityBar_->setVisible(current.has_value());
    facilityBar_->setSession(memberships, current);
    pendingBanner_->setVisible(pending);
}

void StaffShell::setBadgeCount(std::optional<int> count) {
    const std::optional<int> previous = badgeCount_;
    badgeCount_ = count;
    // A zero, negative or unknown count hides both badges.
    const bool visible = count && *count > 0;
    for (QLabel* b : {badge_, barBadge_}) {
        b->setText(visible ? Fmt::n(double(*count)) : QString());
        b->adjustSize();
        // Pins the badge 6 pixels from its parent's right edge and 2 pixels from the top, then
        // raises it above the button's own contents.
        b->move(b->parentWidget()->width() - b->width() - 6, 2);
        b->setVisible(visible);
        b->raise();
    }
    // Announces new orders only when both the old and the new counts are known and the count rose.
    // For example, 2 to 3 beeps, but unknown to 5, or 3 to unknown to 4, stays silent.
    if (previous && count && *count > *previous) {
        QApplication::beep();
        showInfo(this, config_.newOrderMessage);
    }
}

void StaffShell::tick() {
    ++ticks_;
    if (config_.onTick) {
        config_.onTick(ticks_);
    }
}

void StaffShell::resumed() {
    // Jumps to the next multiple of three strictly above the current count, then reports it
    // immediately. For example, 4 becomes 6, 6 becomes 9, and 0 becomes 3.
    ticks_ = (ticks_ / 3 + 1) * 3;
    if (config_.onTick) {
        config_.onTick(ticks_);
    }
}

// The rail appears from kRailMinWidth, 840 pixels, upward. Narrower widths get the bottom bar.
bool StaffShell::usesRail() const {
    return width() >= kRailMinWidth;
}

void StaffShell::placeNavigation() {
    const bool rail = usesRail();
    rail_->setVisible(rail);
    railDivider_->setVisible(rail);
    bottomBar_->setVisible(!rail);
}

void StaffShell::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeNavigation();
}

void StaffShell::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    QWidget* w = window();
    // Watches the top-level window, moving the filter when the shell ends up in a different
    // window. Nothing is watched while the shell is its own window.
    if (w != this && w != watchedWindow_) {
        if (watchedWindow_) {
            watchedWindow_->removeEventFilter(this);
        }
        w->installEventFilter(this);
        watchedWindow_ = w;
    }
}

// Coming back to the window reloads orders and session at once.
bool StaffShell::eventFilter(QObject* watched, QEvent* event) {
    // Only a deactivation followed by an activation triggers resumed. An activation on its own,
    // such as the first one, does not.
    if (watched == watchedWindow_) {
        if (event->type() == QEvent::WindowDeactivate) {
            wasInactive_ = true;
        } else if (event->type() == QEvent::WindowActivate && wasInactive_) {
            wasInactive_ = false;
            resumed();
        }
    }
    // Returning false lets every window event continue to its normal handling.
    return false;
}

}  // namespace zuvo::ui
