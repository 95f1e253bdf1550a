#pragma once

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <vector>

#include "api/upload_file.h"
#include "cells/scope.h"
#include "repositories.h"

class QLineEdit;
class QVBoxLayout;
class QPushButton;

namespace zuvo::ui {

class BusyButton;

// Sends one result (a title and up to five PDF or image files) into the patient's file.
class ResultUploadSheet final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kMaxFiles = 5;
    static constexpr qint64 kMaxBytes = 20971520;

    ResultUploadSheet(cells::Scope& scope, OrdersContext context, const Order& order,
                      QWidget* parent = nullptr);

    QCoro::Task<void> pickFiles();
    QCoro::Task<void> send();
    const std::vector<UploadFile>& files() const { return files_; }
    QLineEdit* titleField() const { return title_; }

  private:
    void showFiles();

    cells::Scope& scope_;
    OrdersContext context_;
    qint64 orderId_;
    std::vector<UploadFile> files_;
    QLineEdit* title_;
    QVBoxLayout* list_;
    QPushButton* pick_;
    BusyButton* send_;
};

// Opens the sheet over context's window; true when a result was sent.
QCoro::Task<bool> showResultUploadSheet(QWidget* context, cells::Scope& scope,
                                        OrdersContext ordersContext, Order order);

}  // namespace zuvo::ui
