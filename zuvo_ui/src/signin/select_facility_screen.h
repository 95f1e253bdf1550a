#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <vector>

#include "models/models.h"

namespace zuvo::ui {

// A screen that lists the user's memberships and hands every action to the caller.
class SelectFacilityScreen final : public QWidget {
    Q_OBJECT
  public:
    // The caller supplies all three callbacks. Each one is called without an emptiness check.
    struct Actions {
        std::function<void(const Membership&)> select;
        std::function<QCoro::Task<void>()> logout;
        // accept is true for the accept button and false for decline.
        std::function<QCoro::Task<void>(Membership, bool accept)> answerInvitation;
    };

    SelectFacilityScreen(std::vector<Membership> memberships, Actions actions,
                         QWidget* parent = nullptr);

  private:
    QWidget* invitationCard(const Membership& m);
    QWidget* facilityRow(const Membership& m);

    Actions actions_;
};

}  // namespace zuvo::ui
