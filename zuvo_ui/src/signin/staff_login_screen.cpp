/*
 * A staff sign-in form assembled from a Config: logo, title, an optional notice card, email and
 * password fields, a forgot-password link, a sign-in BusyButton and, when the router has that
 * route, a register button. submit validates both fields and awaits config_.signIn. If it throws,
 * the error is shown while the widget still exists. On success the screen does nothing more
 * itself. setNotice can be called again after construction to change or hide the card.
 */
#include "signin/staff_login_screen.h"

#include <QPointer>
#include <QPushButton>

#include "format.h"
#include "kit/form.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/theme.h"
#include "kit/views.h"
#include "router/router.h"

namespace zuvo::ui {

StaffLoginScreen::StaffLoginScreen(Config config, Router& router, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), router_(router) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const ScrollPage page = scrollPage(420);
    outer->addWidget(page.page);
    QVBoxLayout* column = page.column;
    column->addSpacing(24);
    column->addWidget(new ZuvoLogo(config_.kindWord, 88), 0, Qt::AlignHCenter);

    QLabel* title = text(config_.title, 1.8, QFont::Bold, colors::navy);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel* subtitle = muted(config_.subtitle);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);

    // noticeCard_ and noticeText_ must both be set before setNotice runs, because setNotice uses
    // both.
    QFrame* notice = card(nullptr, colors::amber, 0.12);
    noticeCard_ = notice;
    notice->setObjectName(QStringLiteral("noticeCard"));
    auto* noticeLayout = new QVBoxLayout(notice);
    noticeText_ = new QLabel;
    noticeText_->setObjectName(QStringLiteral("noticeText"));
    noticeText_->setWordWrap(true);
    noticeLayout->addWidget(noticeText_);
    column->addWidget(notice);
    setNotice(config_.notice);

    email_ = new TextField(QStringLiteral("البريد الإلكتروني"), QStringLiteral("alternate_email"));
    email_->setObjectName(QStringLiteral("emailField"));
    email_->setLeftToRight();
    email_->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    email_->setValidator([](const QString& v) { return emailField(v); });
    column->addWidget(email_);

    password_ = new TextField(QStringLiteral("كلمة المرور"), QStringLiteral("lock"));
    password_->setObjectName(QStringLiteral("passwordField"));
    password_->setLeftToRight();
    password_->setPassword(true);
    password_->setValidator(
        [](const QString& v) { return requiredField(v, QStringLiteral("اكتب كلمة المرور")); });
    column->addWidget(password_);

    auto* forgot = new QPushButton(QStringLiteral("نسيت كلمة المرور؟"));
    forgot->setObjectName(QStringLiteral("forgotButton"));
    forgot->setProperty("kind", "text");
    // The forgot-password link pushes its route, so the reset screen's back button returns here.
    connect(forgot, &QPushButton::clicked, this,
            [this] { router_.push(QStringLiteral("/forgot-password")); });
    column->addWidget(forgot, 0, Qt::AlignTrailing);

    button_ = new BusyButton(
        QStringLiteral("تسجيل الدخول"), [this] { return submit(); }, config_.accent);
    button_->setObjectName(QStringLiteral("signInButton"));
    column->addWidget(button_);

    // Registration arrives with its own page; until the router knows it, the button stays away.
    if (router_.hasRoute(QStringLiteral("/register"))) {
        auto* registerButton = new QPushButton(config_.registerLabel);
        registerButton->setObjectName(QStringLiteral("registerButton"));
        registerButton->setProperty("kind", "outlined");
        connect(registerButton, &QPushButton::clicked, this,
                [this] { router_.push(QStringLiteral("/register")); });
        column->addWidget(registerButton);
    }
    column->addStretch();

    // Enter in the password field signs in; Enter in the email field only moves focus to the
    // password.
    connect(password_, &TextField::submitted, button_, &QPushButton::click);
    connect(email_, &TextField::submitted, this, [this] { password_->edit()->setFocus(); });
}

void StaffLoginScreen::setNotice(const std::optional<QString>& notice) {
    noticeText_->setText(notice.value_or(QString()));
    // Both nullopt and an empty string hide the card; either way the label text ends up empty.
    noticeCard_->setVisible(notice.has_value() && !notice->isEmpty());
}

QCoro::Task<void> StaffLoginScreen::submit() {
    // Both validators run before the check, so both fields show their errors at once.
    const bool emailOk = email_->validate();
    const bool passwordOk = password_->validate();
    if (!emailOk || !passwordOk) {
        co_return;
    }
    QPointer<StaffLoginScreen> self(this);
    // The values are copied into locals before the await, so signIn receives what was typed at the
    // moment of the click.
    const QString email = email_->value();
    const QString password = password_->value();
    try {
        co_await config_.signIn(email, password);
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
    }
}

}  // namespace zuvo::ui
