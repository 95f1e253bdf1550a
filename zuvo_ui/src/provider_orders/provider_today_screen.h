/*
 * Declares a page widget showing a provider's dashboard figures and three order lists, built in
 * the constructor and kept current by provider watches. The getters expose the inner figure view
 * and lists, and todaysVisits is static so the date filter works without a widget. scope_ is a
 * reference, so the Scope must outlive the screen, and the OrdersContext is held by value for
 * building provider keys.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>

#include "cells/scope.h"
#include "repositories.h"

class QLabel;

namespace zuvo::ui {

class AppBar;
class AsyncView;
class OrderList;
class Router;

// Today's figures and the orders that need attention now.
class ProviderTodayScreen final : public QWidget {
    Q_OBJECT
  public:
    ProviderTodayScreen(cells::Scope& scope, Router& router, OrdersContext context, QString title,
                        bool showCommission, std::function<QCoro::Task<void>()> onRefresh,
                        QWidget* parent = nullptr);

    QCoro::Task<void> refresh();
    void setTitle(const QString& title);
    AsyncView* figures() const { return figures_; }
    OrderList* freshList() const { return fresh_; }
    OrderList* visitsList() const { return visits_; }
    OrderList* activeList() const { return active_; }
    // Active orders scheduled for today's calendar date, earliest first.
    static std::vector<Order> todaysVisits(const std::vector<Order>& active, const QDate& today);

  private:
    void showFigures(const ProviderDashboard& d);

    cells::Scope& scope_;
    OrdersContext context_;
    bool showCommission_;
    std::function<QCoro::Task<void>()> onRefresh_;
    AppBar* bar_;
    AsyncView* figures_;
    QWidget* tiles_;
    AsyncView* freshView_;
    AsyncView* visitsView_;
    AsyncView* activeView_;
    OrderList* fresh_;
    OrderList* visits_;
    OrderList* active_;
};

}  // namespace zuvo::ui
