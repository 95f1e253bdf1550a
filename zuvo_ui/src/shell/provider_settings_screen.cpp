/*
 * Builds the settings tab. At the top sits a card with the user's name and subtitle. Below it is
 * one clickable card per hub tile, then an optional facility-switch button and a sign-out button.
 * All behaviour comes from the Config callbacks. Tile cards call openTile with their tile, the
 * switch button calls switchFacility, and sign-out confirms first and then awaits logout.
 */
#include "shell/provider_settings_screen.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kit/assets.h"
#include "kit/dialogs.h"
#include "kit/layout.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "models/orders.h"
#include "router/router.h"

namespace zuvo::ui {

namespace {

// A card that acts like a button, opening its tile on mouse release or on keyboard activation.
class TileCard final : public QFrame {
  public:
    TileCard(const HubTile& tile, std::function<void()> open) : open_(std::move(open)) {
        setObjectName(QStringLiteral("hubTile"));
        setProperty("card", true);
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets Tab reach the card so the key handler below can open it.
        setFocusPolicy(Qt::StrongFocus);
        auto* row = new QHBoxLayout(this);
        row->addWidget(
            iconBadge(tile.icon, tile.iconColor.isValid() ? tile.iconColor : colors::teal, 26));
        auto* texts = new QVBoxLayout;
        texts->addWidget(text(tile.title, 1.0, QFont::DemiBold));
        if (!tile.subtitle.isEmpty()) {
            texts->addWidget(muted(tile.subtitle));
        }
        row->addLayout(texts, 1);
        row->addWidget(iconBadge(QStringLiteral("arrow_back"),
                                 ZuvoTheme::colors(ZuvoTheme::current()).muted, 20));
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Opens only when the release lands inside the card. A press that is dragged off the card
        // and released elsewhere does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->pos())) {
            open_();
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        // Return, Enter and Space open the tile. Any other key goes to QFrame's normal handling.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
            open_();
            return;
        }
        QFrame::keyPressEvent(e);
    }

  private:
    std::function<void()> open_;
};

}  // namespace

ProviderSettingsScreen::ProviderSettingsScreen(Config config, Router& router, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), router_(router) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppBar(QStringLiteral("الإعدادات")));
    const ScrollPage page = scrollPage(700);
    outer->addWidget(page.page, 1);
    QVBoxLayout* column = page.column;

    QFrame* user = card();
    user->setObjectName(QStringLiteral("userCard"));
    auto* userRow = new QHBoxLayout(user);
    userRow->addWidget(iconBadge(QStringLiteral("person"), colors::teal, 40));
    auto* who = new QVBoxLayout;
    QLabel* name = text(config_.name, 1.15, QFont::Bold);
    name->setObjectName(QStringLiteral("userName"));
    who->addWidget(name);
    QLabel* subtitle = muted(config_.subtitle);
    subtitle->setObjectName(QStringLiteral("userSubtitle"));
    who->addWidget(subtitle);
    userRow->addLayout(who, 1);
    column->addWidget(user);

    for (const HubTile& tile : config_.tiles) {
        // The tile is captured by value because the loop variable goes out of scope. openTile is
        // checked at click time, so an empty callback makes the card inert.
        column->addWidget(new TileCard(tile, [this, tile] {
            if (config_.openTile) {
                config_.openTile(tile);
            }
        }));
    }

    // The switch button exists only when a switchFacility callback was given, so the lambda below
    // never calls an empty function.
    if (config_.switchFacility) {
        auto* swap = new QPushButton(icon(QStringLiteral("swap_horiz"), colors::teal, 20),
                                     OrderWording::of(FacilityType::radiology).switchLabel());
        swap->setObjectName(QStringLiteral("switchFacilityButton"));
        swap->setProperty("kind", "outlined");
        connect(swap, &QPushButton::clicked, this, [this] { config_.switchFacility(); });
        column->addWidget(swap);
    }
    auto* out = new QPushButton(icon(QStringLiteral("logout"), colors::red, 20),
                                QStringLiteral("تسجيل الخروج"));
    out->setObjectName(QStringLiteral("logoutButton"));
    out->setProperty("kind", "outlined");
    out->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border-color: %1; }").arg(colors::red.name()));
    connect(out, &QPushButton::clicked, this, [this] { signOut(); });
    column->addWidget(out);
    column->addStretch();
}

QCoro::Task<void> ProviderSettingsScreen::signOut() {
    // The screen can be destroyed while the confirmation dialog is awaited. The guard detects that
    // before config_ is touched again.
    QPointer<ProviderSettingsScreen> self(this);
    const bool confirmed = co_await confirmDialog(
        this, QStringLiteral("ستحتاج إلى تسجيل الدخول مرة أخرى لإدارة المنشأة."),
        QStringLiteral("سجّل خروج"), QStringLiteral("تسجيل الخروج؟"), false);
    if (!self || !confirmed || !config_.logout) {
        co_return;
    }
    // Copies the callback so it stays alive through the await, even if the screen and its config_
    // go away during logout.
    auto logout = config_.logout;
    try {
        co_await logout();
    } catch (...) {
        // Signing out ends locally whatever the server says.
    }
}

}  // namespace zuvo::ui
