/*
 * Builds the home shell around the shared staff shell and keeps it in step with the session and
 * the orders. The constructor turns shellTabs into destinations, sets a 20-second poll whose tick
 * action is onTick, and wires membership selection to the session controller. A session watch
 * pushes memberships and the current membership into the shell. An orders-context watch re-runs
 * watchBadge, which listens to the fresh-orders list for the current context and turns it into the
 * badge count.
 */
#include "shell/shell_screen.h"

#include <QVBoxLayout>

#include "kit/watch.h"
#include "repositories.h"
#include "router/router.h"
#include "shell/staff_shell.h"
#include "staff_session.h"

namespace zuvo {

// The conversations tab joins when its screen is built.
const std::vector<ShellTab>& shellTabs() {
    // Built once on first call. The order here sets both the shell's tab order and the order of
    // the router's branches.
    static const std::vector<ShellTab> tabs = {
        {QStringLiteral("/"), QStringLiteral("اليوم"), QStringLiteral("today"),
         QStringLiteral("today_filled")},
        {QStringLiteral("/orders"), QStringLiteral("الطلبات"), QStringLiteral("receipt"),
         QStringLiteral("receipt_filled")},
        {QStringLiteral("/desk"), QStringLiteral("الشباك"), QStringLiteral("point_of_sale"),
         QStringLiteral("point_of_sale")},
        {QStringLiteral("/settings"), QStringLiteral("الإعدادات"), QStringLiteral("settings"),
         QStringLiteral("settings_filled")},
    };
    return tabs;
}

ShellScreen::ShellScreen(cells::Scope& scope, ui::Router& router, QWidget* branchArea,
                         QWidget* parent)
    : QWidget(parent), scope_(scope) {
    setObjectName(QStringLiteral("shellScreen"));
    ui::StaffShell::Config config;
    for (const ShellTab& tab : shellTabs()) {
        config.destinations.push_back({tab.label, tab.icon, tab.selectedIcon});
    }
    config.kindWord = QStringLiteral("radiology");
    // Index 1 is the /orders entry in shellTabs.
    config.badgeTab = 1;
    config.newOrderMessage = QStringLiteral("وصل طلب أشعة جديد");
    // At 20 seconds per tick, the session refresh in onTick runs about once a minute.
    config.pollMs = 20000;
    cells::Scope* s = &scope_;
    config.onTick = [s](int tick) { onTick(*s, tick); };
    config.select = [s](const Membership& m) {
        cells::controllerOf(*s, sessionProvider)->select(m);
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    shell_ = new ui::StaffShell(std::move(config), router, branchArea);
    layout->addWidget(shell_);

    ui::watch<StaffSession>(this, scope_, sessionProvider, [this](const StaffSession& session) {
        // The pending flag is false when there is no current membership.
        shell_->setSession(session.memberships, session.current,
                           session.current && session.current->isPending());
    });
    ui::watch<OrdersContext>(this, scope_, ordersContextProvider,
                             [this](const OrdersContext&) { watchBadge(); });
}

void ShellScreen::watchBadge() {
    const OrdersContext context = scope_.read(ordersContextProvider);
    // The orders key is rebuilt from the context read now, so a context change moves the badge to
    // the new list.
    badge_ = scope_.listen<cells::AsyncValue<std::vector<Order>>>(
        providerOrdersProvider(OrdersKey{OrderGroup::fresh, context.orders}),
        [this](const cells::AsyncValue<std::vector<Order>>& value) {
            // A reload keeps the count it had, so a new order is noticed across polls.
            if (value.hasError() || !value.value()) {
                // Both an error and a missing list hide the count rather than show a stale or zero
                // value.
                shell_->setBadgeCount(std::nullopt);
            } else {
                shell_->setBadgeCount(int(value.value()->size()));
            }
        },
        true);
}

void ShellScreen::onTick(cells::Scope& scope, int tick) {
    refreshProviderOrders(scope);
    // The orders refresh runs every tick; the session refresh runs only on ticks divisible by
    // three.
    if (tick % 3 == 0) {
        // The scope is passed as a parameter rather than captured. Parameters are copied into the
        // coroutine frame, while captures of this temporary lambda would be gone once the
        // expression ends. The task is started and not awaited.
        [](cells::Scope* scope) -> QCoro::Task<void> {
            try {
                co_await cells::controllerOf(*scope, sessionProvider)->refresh();
            } catch (...) {
                // Polling keeps going; the next tick tries again.
            }
        }(&scope);
    }
}

}  // namespace zuvo
