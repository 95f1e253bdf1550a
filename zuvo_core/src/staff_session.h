#pragma once

// The signed-in staff member and the facility they work for now. The router decides every screen
// from this state alone; facility screens take their id from the current membership.

#include <memory>
#include <optional>
#include <vector>

#include "api/api_client.h"
#include "cells/scope.h"
#include "models/models.h"

namespace zuvo {

class AuthRepository {
  public:
    AuthRepository(std::shared_ptr<ApiClient> client, QString deviceName);

    QCoro::Task<AuthSession> login(QString email, QString password);
    QCoro::Task<AppUser> me();
    QCoro::Task<void> logout();
    QCoro::Task<json::Object> forgotPassword(QString email);
    QCoro::Task<json::Object> resetPassword(QString code, QString email, QString password);

  private:
    std::shared_ptr<ApiClient> client_;
    QString deviceName_;
};

enum class SessionStatus { loading, signedOut, signedIn };

struct StaffSession {
    SessionStatus status = SessionStatus::loading;
    std::optional<AppUser> user;
    std::vector<Membership> memberships;
    std::optional<Membership> current;
    std::optional<QString> message;

    bool needsSelection() const { return status == SessionStatus::signedIn && !current; }
};

// What makes the controller this application's: the facility kind it serves, the device name sent
// at sign-in, and the message for an account that belongs to another kind of facility.
struct StaffSessionConfig {
    FacilityType kind = FacilityType::radiology;
    QString deviceName = QStringLiteral("radiology-app");
    QString wrongApplicationMessage = QStringLiteral(
        "هذا الحساب غير مسجَّل كمركز أشعة. إن كنت مريضًا فحمِّل تطبيق زوفو للمرضى، وإن كانت لديك "
        "عيادة أو صيدلية أو معمل فاستخدم تطبيقها.");
};

class StaffSessionNotifier final : public cells::Controller<StaffSession> {
  public:
    static const QString kConnectionMessage;  // a restore that could not reach the server

    StaffSessionNotifier(cells::Ref ref, StaffSessionConfig config);
    ~StaffSessionNotifier() override;

    QCoro::Task<void> login(QString email, QString password);
    void select(const Membership& membership);
    void switchFacility();
    QCoro::Task<void> answerInvitation(Membership membership, bool accept);
    QCoro::Task<void> refresh();
    QCoro::Task<void> logout();
    QCoro::Task<void> _signOutLocally();

    const StaffSessionConfig& config() const { return config_; }

  private:
    QCoro::Task<void> _restore();
    bool _open(const AppUser& user, std::optional<qint64> preferredId);
    std::shared_ptr<AuthRepository> repository();

    StaffSessionConfig config_;
    // Cleared when the controller goes, so a request that finishes afterwards touches nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

extern const cells::Cell<StaffSessionConfig> staffSessionConfigProvider;
extern const cells::Cell<std::shared_ptr<AuthRepository>> authRepositoryProvider;
extern const cells::ControllerCell<StaffSessionNotifier> sessionProvider;
// The current membership's facility id; 0 when there is none.
extern const cells::Cell<qint64> centreIdProvider;

}  // namespace zuvo
