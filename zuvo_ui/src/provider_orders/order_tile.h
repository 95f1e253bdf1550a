#pragma once

#include <QFrame>
#include <QLabel>

#include "models/orders.h"

namespace zuvo::ui {

class Router;

// The order's status as a small pill in the status colour.
class OrderStatusChip final : public QLabel {
    Q_OBJECT
  public:
    explicit OrderStatusChip(const Order& order, QWidget* parent = nullptr);
};

// One order in a list; a click opens its page.
class OrderTile final : public QFrame {
    Q_OBJECT
  public:
    OrderTile(const Order& order, Router& router, QWidget* parent = nullptr);
    qint64 orderId() const { return id_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void open();
    qint64 id_;
    Router& router_;
};

}  // namespace zuvo::ui
