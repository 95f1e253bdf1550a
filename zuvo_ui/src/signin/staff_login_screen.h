/*
 * A staff sign-in screen whose wording, accent colour, sign-in call and notice come from a Config,
 * with a public submit coroutine and non-owning pointers to its child widgets.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace zuvo::ui {

class BusyButton;
class Router;
class TextField;

class StaffLoginScreen final : public QWidget {
    Q_OBJECT
  public:
    // Filled in by the caller; the screen copies it and reads it during construction and in
    // submit.
    struct Config {
        QString title;
        QString subtitle;
        QString kindWord;
        QColor accent;
        // Awaited by submit after both fields validate; a throw becomes an error message.
        std::function<QCoro::Task<void>(QString email, QString password)> signIn;
        // Used only when the router has the register route.
        QString registerLabel;
        // The initial notice, applied through setNotice during construction.
        std::optional<QString> notice;
    };

    StaffLoginScreen(Config config, Router& router, QWidget* parent = nullptr);

    // The session's message after an automatic sign-out; none hides the card.
    void setNotice(const std::optional<QString>& notice);
    // The sign-in button runs this on click or when Enter is pressed in the password field.
    QCoro::Task<void> submit();

  private:
    Config config_;
    Router& router_;
    QWidget* noticeCard_;
    QLabel* noticeText_;
    TextField* email_;
    TextField* password_;
    BusyButton* button_;
};

}  // namespace zuvo::ui
