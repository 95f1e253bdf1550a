/*
 * A widget for the password-reset flow, with a two-value Stage, public coroutine entry points and
 * non-owning pointers to child widgets created in the constructor.
 */
#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace zuvo {
class AuthRepository;
}

namespace zuvo::ui {

class BusyButton;
class Router;
class TextField;

class ForgotPasswordScreen final : public QWidget {
    Q_OBJECT
  public:
    // asking collects the email; resetting collects the code and the new password.
    enum class Stage { asking, resetting };

    ForgotPasswordScreen(std::shared_ptr<AuthRepository> auth, Router& router,
                         QWidget* parent = nullptr);

    Stage stage() const { return stage_; }
    // The stages call these through the screen's buttons; each is a coroutine that returns early
    // if validation fails.
    QCoro::Task<void> sendCode();
    QCoro::Task<void> reset();

  private:
    bool validate();
    void showStage();

    std::shared_ptr<AuthRepository> auth_;
    // A reference, so the router must outlive the screen.
    Router& router_;
    Stage stage_ = Stage::asking;
    QLabel* intro_;
    TextField* email_;
    TextField* code_;
    TextField* password_;
    BusyButton* send_;
    BusyButton* change_;
    QPushButton* resend_;
};

}  // namespace zuvo::ui
