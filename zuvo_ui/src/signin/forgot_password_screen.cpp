/*
 * A two-stage password-reset screen. In the asking stage the user enters an email and sendCode
 * asks the auth repository to send a code. Once that succeeds, stage_ becomes resetting and
 * showStage reveals the code field, the new-password field, the change button and the resend
 * button. The reset method then sends the code, email and new password, and pops the route. stage_
 * is the state shared by showStage, validate and the email submit handler. Both coroutines keep a
 * QPointer and their own copy of auth_, because the widget can be destroyed while a request is
 * awaited.
 */
#include "signin/forgot_password_screen.h"

#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "format.h"
#include "kit/form.h"
#include "kit/layout.h"
#include "kit/messages.h"
#include "kit/views.h"
#include "router/router.h"
#include "staff_session.h"

namespace zuvo::ui {

ForgotPasswordScreen::ForgotPasswordScreen(std::shared_ptr<AuthRepository> auth, Router& router,
                                           QWidget* parent)
    : QWidget(parent), auth_(std::move(auth)), router_(router) {
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new AppBar(QStringLiteral("نسيت كلمة المرور"));
    auto* back = new QPushButton(QStringLiteral("رجوع"));
    back->setObjectName(QStringLiteral("backButton"));
    back->setProperty("kind", "text");
    // Back leaves the screen by popping the router, whatever stage it is in.
    connect(back, &QPushButton::clicked, this, [this] { router_.pop(); });
    bar->addLeading(back);
    outer->addWidget(bar);
    const ScrollPage page = scrollPage(420);
    outer->addWidget(page.page, 1);
    QVBoxLayout* column = page.column;

    intro_ = new QLabel;
    intro_->setObjectName(QStringLiteral("intro"));
    intro_->setWordWrap(true);
    column->addWidget(intro_);

    email_ = new TextField(QStringLiteral("البريد الإلكتروني"), QStringLiteral("alternate_email"));
    email_->setObjectName(QStringLiteral("emailField"));
    email_->setLeftToRight();
    // emailField supplies both the check and its error text, as on the login screen.
    email_->setValidator([](const QString& v) { return emailField(v); });
    column->addWidget(email_);

    code_ = new TextField(QStringLiteral("الكود"), QStringLiteral("pin"));
    code_->setObjectName(QStringLiteral("codeField"));
    code_->setLeftToRight();
    // The six-character limit matches the validator below. The validator still rechecks the length
    // after asciiDigits and trimming, so "12345" or "12 34" fails with the six-digits message.
    code_->edit()->setMaxLength(6);
    code_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    code_->setValidator([](const QString& v) -> std::optional<QString> {
        if (asciiDigits(v).trimmed().size() != 6) {
            return QStringLiteral("الكود 6 أرقام");
        }
        return std::nullopt;
    });
    column->addWidget(code_);

    password_ = new TextField(QStringLiteral("كلمة المرور الجديدة"), QStringLiteral("lock"));
    password_->setObjectName(QStringLiteral("newPasswordField"));
    password_->setLeftToRight();
    password_->setPassword(false);
    password_->setValidator([](const QString& v) -> std::optional<QString> {
        // The length is counted untrimmed, so spaces count: seven letters fail, but seven letters
        // plus a space pass.
        if (v.size() < 8) {
            return QStringLiteral("كلمة المرور يجب ألا تقل عن 8 أحرف");
        }
        return std::nullopt;
    });
    column->addWidget(password_);

    // BusyButton receives a factory that returns the coroutine, so each click starts a fresh
    // sendCode call.
    send_ = new BusyButton(QStringLiteral("أرسل الكود"), [this] { return sendCode(); });
    send_->setObjectName(QStringLiteral("sendButton"));
    column->addWidget(send_);
    change_ = new BusyButton(QStringLiteral("تغيير كلمة المرور"), [this] { return reset(); });
    change_->setObjectName(QStringLiteral("resetButton"));
    column->addWidget(change_);
    resend_ = new QPushButton(QStringLiteral("أعد إرسال الكود"));
    resend_->setObjectName(QStringLiteral("resendButton"));
    resend_->setProperty("kind", "text");
    // Resend reuses send_, which is hidden in the resetting stage, so it runs sendCode again. On
    // success stage_ is already resetting, so showStage leaves the layout unchanged.
    connect(resend_, &QPushButton::clicked, send_, [this] { send_->click(); });
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addStretch();

    // Enter in the email field requests a code only in the asking stage. In the resetting stage
    // the field is disabled and sending goes through resend.
    connect(email_, &TextField::submitted, this, [this] {
        if (stage_ == Stage::asking) {
            send_->click();
        }
    });
    // Enter in the new-password field runs reset through change_, the same path as clicking it.
    connect(password_, &TextField::submitted, change_, &QPushButton::click);
    // stage_ starts as asking, so the first layout shows only the email field and the send button.
    showStage();
}

void ForgotPasswordScreen::showStage() {
    const bool resetting = stage_ == Stage::resetting;
    intro_->setText(
        resetting ? QStringLiteral("اكتب الكود الذي وصل بريدك الإلكتروني وكلمة المرور الجديدة.")
                  : QStringLiteral("اكتب بريدك الإلكتروني وسنرسل لك كودًا لتغيير كلمة المرور."));
    // Disabling the email editor in the second stage keeps the address passed to resetPassword the
    // same one forgotPassword received.
    email_->edit()->setEnabled(!resetting);
    code_->setVisible(resetting);
    password_->setVisible(resetting);
    send_->setVisible(!resetting);
    change_->setVisible(resetting);
    resend_->setVisible(resetting);
}

// Every visible field must pass: "resend" in the second stage checks the code and password too.
bool ForgotPasswordScreen::validate() {
    bool ok = email_->validate();
    if (stage_ == Stage::resetting) {
        // Each field's validate runs before the && so it is not short-circuited, and every invalid
        // field shows its error in one pass, not only the first one.
        ok = code_->validate() && ok;
        ok = password_->validate() && ok;
    }
    return ok;
}

QCoro::Task<void> ForgotPasswordScreen::sendCode() {
    if (!validate()) {
        co_return;
    }
    // If the widget is deleted during the await, self becomes null, and the copy of auth_ keeps
    // the repository alive until the call finishes.
    QPointer<ForgotPasswordScreen> self(this);
    auto auth = auth_;
    try {
        co_await auth->forgotPassword(email_->value().trimmed());
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The stage changes only after forgotPassword returns without throwing.
    stage_ = Stage::resetting;
    showStage();
    // The message is hedged the same way whether or not the address exists, since success is the
    // only outcome shown here.
    showInfo(this, QStringLiteral("إن كان البريد الإلكتروني مسجلًا فسيصلك كود خلال دقيقة."));
}

QCoro::Task<void> ForgotPasswordScreen::reset() {
    if (!validate()) {
        co_return;
    }
    QPointer<ForgotPasswordScreen> self(this);
    auto auth = auth_;
    // The code is normalised exactly as the validator checked it. The email is trimmed and the
    // password is sent as typed.
    const QString code = asciiDigits(code_->value()).trimmed();
    try {
        co_await auth->resetPassword(code, email_->value().trimmed(), password_->value());
    } catch (...) {
        if (self) {
            showError(self, std::current_exception());
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    // The message belongs to the window, so it stays while this page closes.
    showInfo(window(), QStringLiteral("تم تغيير كلمة المرور، سجّل الدخول بكلمة المرور الجديدة."));
    // The route is popped only after a successful reset. A failure keeps the user on this screen
    // with the fields filled in.
    router_.pop();
}

}  // namespace zuvo::ui
