/*
 * Shows one widget per membership. Invited memberships become cards with accept and decline
 * buttons; the others become clickable facility rows. Every user action goes to a callback in
 * Actions. select runs synchronously, while logout and answerInvitation run through runQuietly,
 * which starts the coroutine and discards any exception, so failures surface only where those
 * callbacks report them.
 */
#include "signin/select_facility_screen.h"

#include <QMouseEvent>
#include <QPushButton>

#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"

namespace zuvo::ui {

namespace {

// A card that acts on a click anywhere on it.
class ClickableCard final : public QFrame {
  public:
    // The card property and strong focus let the frame be styled as a card and reached with the
    // keyboard, not only with the mouse.
    explicit ClickableCard(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acting on release inside the rect means a press that is dragged off the card does
        // nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos())) {
            onClick_();
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Return, Enter and Space activate the focused card; every other key goes to QFrame.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
            onClick_();
            return;
        }
        QFrame::keyPressEvent(e);
    }

  private:
    std::function<void()> onClick_;
};

// Runs an action whose failures show only through the session, never as messages here.
void runQuietly(std::function<QCoro::Task<void>()> action) {
    // The lambda captures nothing and takes the action by value, so the action lives in the
    // coroutine frame after runQuietly returns. The returned Task is not awaited.
    [](std::function<QCoro::Task<void>()> a) -> QCoro::Task<void> {
        try {
            co_await a();
        } catch (...) {
        }
    }(std::move(action));
}

}  // namespace

SelectFacilityScreen::SelectFacilityScreen(std::vector<Membership> memberships, Actions actions,
                                           QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("selectFacilityScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("اختر المنشأة"));
    auto* out = new QPushButton(QStringLiteral("خروج"));
    out->setObjectName(QStringLiteral("logoutButton"));
    out->setProperty("kind", "text");
    // Logout errors are swallowed here, matching the rule on runQuietly.
    connect(out, &QPushButton::clicked, this, [this] { runQuietly(actions_.logout); });
    bar->addAction(out);
    outer->addWidget(bar);
    const ScrollPage page = scrollPage(420);
    page.column->setSpacing(8);
    outer->addWidget(page.page, 1);
    for (const Membership& m : memberships) {
        // invited picks the card type, so an invited membership gets no select row until it is
        // answered.
        page.column->addWidget(m.invited ? invitationCard(m) : facilityRow(m));
    }
    page.column->addStretch();
}

QWidget* SelectFacilityScreen::invitationCard(const Membership& m) {
    QFrame* box = card();
    box->setObjectName(QStringLiteral("invitationCard"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(text(QStringLiteral("دعوة من ") + m.providerName, 1.0, QFont::Bold));
    layout->addWidget(muted(QStringLiteral("للعمل بدور ") + m.roleLabel() +
                            QStringLiteral(". لن تظهر لك بيانات المكان قبل قبول الدعوة.")));
    auto* row = new QHBoxLayout;
    auto* accept = new QPushButton(QStringLiteral("قبول"));
    accept->setObjectName(QStringLiteral("acceptButton"));
    accept->setProperty("kind", "filled");
    auto* decline = new QPushButton(QStringLiteral("رفض"));
    decline->setObjectName(QStringLiteral("declineButton"));
    decline->setProperty("kind", "outlined");
    row->addWidget(accept);
    row->addWidget(decline);
    layout->addLayout(row);
    // m is copied into the lambdas because it refers into the constructor's memberships vector,
    // which is gone once construction finishes.
    connect(accept, &QPushButton::clicked, this,
            [this, m] { runQuietly([this, m] { return actions_.answerInvitation(m, true); }); });
    connect(decline, &QPushButton::clicked, this,
            [this, m] { runQuietly([this, m] { return actions_.answerInvitation(m, false); }); });
    return box;
}

QWidget* SelectFacilityScreen::facilityRow(const Membership& m) {
    // A click or key calls select with this row's own copy of the membership.
    auto* box = new ClickableCard([this, m] { actions_.select(m); });
    box->setObjectName(QStringLiteral("facilityRow"));
    auto* row = new QHBoxLayout(box);
    row->addWidget(iconBadge(QStringLiteral("storefront"), colors::teal, 28));
    auto* texts = new QVBoxLayout;
    texts->addWidget(text(m.providerName, 1.0, QFont::Bold));
    QString line = m.roleLabel();
    // A pending membership still gets a clickable row. Only the subtitle gains the waiting suffix.
    if (m.isPending()) {
        line += QStringLiteral(" · بانتظار التفعيل");
    }
    texts->addWidget(muted(line));
    row->addLayout(texts, 1);
    row->addWidget(
        iconBadge(QStringLiteral("arrow_back"), ZuvoTheme::colors(ZuvoTheme::current()).muted, 20));
    return box;
}

}  // namespace zuvo::ui
