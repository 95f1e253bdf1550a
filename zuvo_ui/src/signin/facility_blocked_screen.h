#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/models.h"

namespace zuvo::ui {

class FacilityBlockedScreen final : public QWidget {
    Q_OBJECT
  public:
    FacilityBlockedScreen(const Membership& membership, std::optional<QString> reason,
                          std::function<QCoro::Task<void>()> refresh,
                          std::function<QCoro::Task<void>()> logout, QWidget* parent = nullptr);
};

// Shown by the home shell while the facility waits for approval.
class PendingApprovalBanner final : public QWidget {
    Q_OBJECT
  public:
    explicit PendingApprovalBanner(QWidget* parent = nullptr);
};

}  // namespace zuvo::ui
