/*
 * Declares the screen for one order. It is built from a cells scope, a router, an orders context
 * and an order id, and holds the loaded order in an optional. It offers coroutine actions that act
 * on that order.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "cells/scope.h"
#include "repositories.h"

class QVBoxLayout;
class QScrollArea;

namespace zuvo::ui {

class AsyncView;
class Router;

// One marketplace order: every card the order has, and the actions its state allows.
class ProviderOrderScreen final : public QWidget {
    Q_OBJECT
  public:
    using ExtraCard = std::function<QWidget*(const Order&)>;
    using ImagingAction = std::function<void(qint64 orderId)>;

    // extraCard builds an additional widget from the order, and imaging receives an order id; both
    // default to empty functions.
    ProviderOrderScreen(cells::Scope& scope, Router& router, OrdersContext context, qint64 orderId,
                        ExtraCard extraCard = nullptr, ImagingAction imaging = nullptr,
                        QWidget* parent = nullptr);

    QCoro::Task<void> reject();
    QCoro::Task<void> advance();
    QCoro::Task<void> cancel();
    // The user id is optional, so a call can carry no courier at all.
    QCoro::Task<void> assignCourier(std::optional<qint64> userId);
    AsyncView* view() const { return view_; }
    const std::optional<Order>& order() const { return order_; }

  private:
    void show(const Order& order);
    void buildActions(const Order& order);
    QWidget* courierPicker(const Order& order, const json::Object& couriers);

    cells::Scope& scope_;
    Router& router_;
    OrdersContext context_;
    qint64 id_;
    ExtraCard extraCard_;
    ImagingAction imaging_;
    std::optional<Order> order_;
    AsyncView* view_;
    QScrollArea* scroll_;
    QWidget* body_ = nullptr;
    QWidget* actions_;
    QVBoxLayout* actionsLayout_;
    QWidget* couriersSlot_ = nullptr;
    std::optional<json::Object> couriers_;
};

}  // namespace zuvo::ui
