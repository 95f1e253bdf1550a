/*
 * Builds the provider's orders screen: an app bar with a refresh button, a tab bar, and a stacked
 * widget with one AsyncView per order group, each wrapping a centred OrderList. A group's provider
 * is watched only when its tab is first shown, and that watch feeds the group's list and keeps the
 * count on the fresh tab. ensureWatched reads a tab index as the OrderGroup value, so the tab
 * order must match the enum order.
 */
#include "provider_orders/provider_orders_screen.h"

#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "format.h"
#include "kit/assets.h"
#include "kit/layout.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "kit/watch.h"
#include "provider_orders/order_list.h"

namespace zuvo::ui {

ProviderOrdersScreen::ProviderOrdersScreen(cells::Scope& scope, Router& router,
                                           OrdersContext context, QWidget* parent)
    : QWidget(parent), scope_(scope), context_(std::move(context)) {
    setObjectName(QStringLiteral("ordersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("الطلبات"));
    bar->addAction(refreshButton(this, [this] { refresh(); }));
    outer->addWidget(bar);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("orderTabs"));
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    stack_ = new QStackedWidget;
    for (const OrderGroupInfo& info : orderGroups()) {
        // The arrays are indexed by the group's enum value, while tabs and stack pages follow the
        // order of orderGroups().
        const size_t i = size_t(info.group);
        tabs_->addTab(info.label);
        lists_[i] = new OrderList(router, info.emptyText, OrderList::Empty::state);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        auto* column = new QVBoxLayout;
        // The width cap plus the stretches on both sides of the row keep the list centred on wide
        // windows.
        lists_[i]->setMaximumWidth(900);
        column->addWidget(lists_[i]);
        column->addStretch();
        row->addStretch();
        row->addLayout(column, 1);
        row->addStretch();
        scroll->setWidget(holder);
        const OrderGroup group = info.group;
        // The view's callback invalidates only this group's provider; group is copied so each page
        // keeps its own.
        views_[i] = new AsyncView(scroll, [this, group] {
            scope_.invalidate(providerOrdersProvider(OrdersKey{group, context_.orders}));
        });
        stack_->addWidget(views_[i]);
    }
    outer->addWidget(tabs_, 0, Qt::AlignHCenter);
    outer->addWidget(stack_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        ensureWatched(index);
        stack_->setCurrentIndex(index);
    });
    ensureWatched(0);  // also keeps the count of new orders on the first tab's label
}

void ProviderOrdersScreen::ensureWatched(int index) {
    // Accepts only 0 to 3, the four array slots, since QTabBar reports -1 when it has no current
    // tab. A tab already watched returns early, so each provider gets one watch.
    if (index < 0 || index >= 4 || watched_[size_t(index)]) {
        return;
    }
    watched_[size_t(index)] = true;
    const auto group = OrderGroup(index);
    watch<cells::AsyncValue<std::vector<Order>>>(
        this, scope_, providerOrdersProvider(OrdersKey{group, context_.orders}),
        [this, index, group](const cells::AsyncValue<std::vector<Order>>& value) {
            views_[size_t(index)]->setValue<std::vector<Order>>(
                value, [this, index](const std::vector<Order>& orders) {
                    lists_[size_t(index)]->setOrders(orders);
                });
            // Only the fresh group relabels tab 0: three loaded orders give the label followed by
            // " (3)", while an empty or not yet loaded list restores the bare label.
            if (group == OrderGroup::fresh) {
                const auto* orders = value.value();
                const QString label = infoOf(OrderGroup::fresh).label;
                tabs_->setTabText(0, orders && !orders->empty()
                                         ? label + QStringLiteral(" (") +
                                               Fmt::n(double(orders->size())) + QLatin1Char(')')
                                         : label);
            }
        });
}

void ProviderOrdersScreen::refresh() {
    refreshProviderOrders(scope_);
}

}  // namespace zuvo::ui
