#pragma once

#include <QWidget>
#include <vector>

#include "models/orders.h"

class QVBoxLayout;

namespace zuvo::ui {

class Router;

// Orders as tiles, or a muted card / empty state when there are none.
class OrderList final : public QWidget {
    Q_OBJECT
  public:
    enum class Empty { state, card };
    OrderList(Router& router, QString emptyText, Empty empty, QWidget* parent = nullptr);
    void setOrders(const std::vector<Order>& orders);
    int tileCount() const;

  private:
    Router& router_;
    QString emptyText_;
    Empty empty_;
    QVBoxLayout* layout_;
};

}  // namespace zuvo::ui
