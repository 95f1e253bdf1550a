/*
 * Declares the provider's orders screen, which keeps one AsyncView, one OrderList and one watched
 * flag per order group in four-slot arrays indexed by the group's enum value.
 */
#pragma once

#include <QWidget>
#include <array>

#include "cells/scope.h"
#include "repositories.h"

class QTabBar;
class QStackedWidget;

namespace zuvo::ui {

class AsyncView;
class OrderList;
class Router;

// Every order of the centre under four tabs: new, waiting for the patient, in progress, past.
class ProviderOrdersScreen final : public QWidget {
    Q_OBJECT
  public:
    ProviderOrdersScreen(cells::Scope& scope, Router& router, OrdersContext context,
                         QWidget* parent = nullptr);
    void refresh();
    QTabBar* tabs() const { return tabs_; }
    AsyncView* view(OrderGroup group) const { return views_[size_t(group)]; }
    OrderList* list(OrderGroup group) const { return lists_[size_t(group)]; }

  private:
    void ensureWatched(int index);

    cells::Scope& scope_;
    OrdersContext context_;
    QTabBar* tabs_;
    QStackedWidget* stack_;
    std::array<AsyncView*, 4> views_{};
    std::array<OrderList*, 4> lists_{};
    // Set once a tab's provider is watched, so switching back to that tab adds no second watch.
    std::array<bool, 4> watched_{};
};

}  // namespace zuvo::ui
