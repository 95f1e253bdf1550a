/*
 * Provides two sign-in screens. One is a full-screen page for a facility whose membership is
 * suspended or rejected, offering a status refresh and sign-out. The other is a slim amber banner
 * that the home shell shows while approval is pending. Neither screen keeps any state: refresh and
 * logout are supplied coroutines, and their failures are ignored.
 */
#include "signin/facility_blocked_screen.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "kit/layout.h"
#include "kit/theme.h"
#include "kit/views.h"

namespace zuvo::ui {

FacilityBlockedScreen::FacilityBlockedScreen(const Membership& membership,
                                             std::optional<QString> reason,
                                             std::function<QCoro::Task<void>()> refresh,
                                             std::function<QCoro::Task<void>()> logout,
                                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("blockedScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = scrollPage(420);
    outer->addWidget(page.page);
    QVBoxLayout* column = page.column;
    column->addSpacing(32);
    column->addWidget(iconBadge(QStringLiteral("block"), colors::red, 64), 0, Qt::AlignHCenter);
    // Any provider status other than "suspended" gets the refusal wording.
    const bool suspended = membership.providerStatus == QLatin1String("suspended");
    QLabel* heading =
        text((suspended ? QStringLiteral("تم إيقاف ") : QStringLiteral("تم رفض طلب ")) +
                 membership.providerName,
             1.4, QFont::Bold);
    heading->setObjectName(QStringLiteral("blockedHeading"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // The reason card appears only for a reason that is present and not empty.
    if (reason && !reason->isEmpty()) {
        QFrame* box = card(nullptr, colors::red, 0.08);
        box->setObjectName(QStringLiteral("reasonCard"));
        auto* l = new QVBoxLayout(box);
        l->addWidget(text(QStringLiteral("السبب: ") + *reason));
        column->addWidget(box);
    }
    QLabel* help =
        muted(QStringLiteral("تواصل مع دعم زوفو إن احتجت توضيحًا أو أردت إعادة تقديم الطلب."));
    help->setAlignment(Qt::AlignCenter);
    column->addWidget(help);
    auto* refreshButton =
        new BusyButton(QStringLiteral("تحديث الحالة"), [refresh]() -> QCoro::Task<void> {
            try {
                co_await refresh();
            } catch (...) {
                // The outcome shows through the session alone.
            }
        });
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    column->addWidget(refreshButton);
    auto* out = new QPushButton(QStringLiteral("تسجيل الخروج"));
    out->setObjectName(QStringLiteral("logoutButton"));
    out->setProperty("kind", "outlined");
    connect(out, &QPushButton::clicked, this, [logout] {
        // The logout function is passed as a parameter, not captured. Coroutine parameters are
        // copied into the coroutine frame, whereas a lambda's captures belong to the temporary
        // lambda object that dies once the await suspends.
        [](std::function<QCoro::Task<void>()> a) -> QCoro::Task<void> {
            try {
                co_await a();
            } catch (...) {
            }
        }(logout);
    });
    column->addWidget(out);
    column->addStretch();
}

PendingApprovalBanner::PendingApprovalBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pendingBanner"));
    // A plain QWidget subclass paints a stylesheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#pendingBanner { background: %1; }").arg(rgba(colors::amber, 0.18)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->addWidget(iconBadge(QStringLiteral("hourglass_empty"), colors::amber, 20));
    auto* label = new QLabel(QStringLiteral(
        "حسابك بانتظار موافقة الإدارة. جهّز بياناتك الآن، وستظهر للمرضى بعد التفعيل."));
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    row->addWidget(label, 1);
}

}  // namespace zuvo::ui
