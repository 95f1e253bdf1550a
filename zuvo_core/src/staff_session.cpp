/*
 * Sign-in state for the staff application. AuthRepository makes the auth HTTP calls.
 * StaffSessionNotifier turns their answers into a StaffSession: it restores from a stored token at
 * start, and it keeps only the memberships of its configured facility kind. The constructor hooks
 * the client's unauthorized callback and schedules the restore. After each await the methods check
 * the shared alive_ flag, so a controller that is gone is never written. logout stops push
 * handling, tells the server, then clears the token and state.
 */
#include "staff_session.h"

#include <QTimer>

#include "providers.h"
#include "push_service.h"

namespace zuvo {

// ---- AuthRepository -----------------------------------------------------------------------------

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> client, QString deviceName)
    : client_(std::move(client)), deviceName_(std::move(deviceName)) {}

QCoro::Task<AuthSession> AuthRepository::login(QString email, QString password) {
    json::Object body{{"email", json::fromQString(email)},
                      {"password", json::fromQString(password)},
                      {"device_name", json::fromQString(deviceName_)}};
    // The device name from the config goes with every sign-in. The whole answer is parsed into an
    // AuthSession carrying the token and the user.
    const json::Object answer = co_await client_->post(QStringLiteral("/auth/login"), body);
    co_return AuthSession::fromJson(answer);
}

QCoro::Task<AppUser> AuthRepository::me() {
    const json::Object answer = co_await client_->get(QStringLiteral("/me"));
    const json::Object* data = json::object(answer, "data");
    if (!data) {
        throw RecordError("/me: \"data\" must be an object");
    }
    co_return AppUser::fromJson(*data);
}

QCoro::Task<void> AuthRepository::logout() {
    co_await client_->post(QStringLiteral("/auth/logout"));
}

QCoro::Task<json::Object> AuthRepository::forgotPassword(QString email) {
    json::Object body{{"email", json::fromQString(email)}};
    co_return co_await client_->post(QStringLiteral("/auth/password/forgot"), body);
}

QCoro::Task<json::Object> AuthRepository::resetPassword(QString code, QString email,
                                                        QString password) {
    // The new password is also sent as its own confirmation.
    json::Object body{{"email", json::fromQString(email)},
                      {"code", json::fromQString(code)},
                      {"password", json::fromQString(password)},
                      {"password_confirmation", json::fromQString(password)}};
    co_return co_await client_->post(QStringLiteral("/auth/password/reset"), body);
}

// ---- StaffSessionNotifier -----------------------------------------------------------------------

const QString StaffSessionNotifier::kConnectionMessage = QStringLiteral("تعذّر الاتصال بالسيرفر.");

namespace {

// Builds a signed-out state. The message is empty unless given, for example the connection message
// or the wrong-application message.
StaffSession signedOut(std::optional<QString> message = std::nullopt) {
    StaffSession s;
    s.status = SessionStatus::signedOut;
    s.message = std::move(message);
    return s;
}

}  // namespace

StaffSessionNotifier::StaffSessionNotifier(cells::Ref cellRef, StaffSessionConfig config)
    : Controller(std::move(cellRef)), config_(std::move(config)) {
    std::weak_ptr<bool> alive = alive_;
    // The handler is set on the client instance read at construction. Through the weak_ptr the
    // callback does not keep the flag object alive by itself.
    ref().read(apiClientProvider)->onUnauthorized = [this, alive] {
        if (alive.lock()) {
            _signOutLocally();  // not awaited: the caller's failure goes on at once
        }
    };
    // The restore starts once the current work is done, never inside the cell's computation.
    QTimer::singleShot(0, [this, alive] {
        if (alive.lock()) {
            _restore();
        }
    });
}

StaffSessionNotifier::~StaffSessionNotifier() {
    *alive_ = false;
}

std::shared_ptr<AuthRepository> StaffSessionNotifier::repository() {
    return ref().read(authRepositoryProvider);
}

QCoro::Task<void> StaffSessionNotifier::_restore() {
    const std::shared_ptr<bool> alive = alive_;
    try {
        // Awaiting first, then checking alive, is repeated after every request, because the
        // controller can be destroyed while one is in flight.
        const auto token = co_await ref().read(tokenStorageProvider)->read();
        if (!*alive) {
            co_return;
        }
        // No stored token means a plain signed-out state with no message.
        if (!token) {
            setState(signedOut());
            co_return;
        }
        const AppUser user = co_await repository()->me();
        if (!*alive) {
            co_return;
        }
        // A valid token whose account has no membership of this kind clears the token and shows
        // the wrong-application message.
        if (!_open(user, std::nullopt)) {
            co_await _signOutLocally();
            if (*alive) {
                setState(signedOut(config_.wrongApplicationMessage));
            }
        }
    } catch (const ApiException& e) {
        if (!*alive) {
            co_return;
        }
        // The server refused the token, so it is cleared and the state becomes signed out with no
        // message. Other API failures keep the token and show the connection message.
        if (e.statusCode() == 401 || e.statusCode() == 403) {
            _signOutLocally();
        } else {
            setState(signedOut(kConnectionMessage));
        }
    } catch (...) {
        // A user record of the wrong shape, or secure storage that cannot be read: never stay
        // on the splash page. The token stays, so the next start tries again.
        if (*alive) {
            setState(signedOut(kConnectionMessage));
        }
    }
}

// Returns false only when the user has no membership of the configured kind. Any other result
// becomes a signed-in state, with or without a current membership.
bool StaffSessionNotifier::_open(const AppUser& user, std::optional<qint64> preferredId) {
    std::vector<Membership> mine;
    for (const Membership& m : user.memberships) {
        if (m.providerType == config_.kind) {
            mine.push_back(m);
        }
    }
    if (mine.empty()) {
        return false;
    }
    std::vector<const Membership*> usable;
    bool openInvitation = false;
    // Any open invitation of this kind blocks automatic choice, so the user must pick. For
    // example, one active membership plus one invited membership leaves current empty and
    // needsSelection() true.
    for (const Membership& m : mine) {
        openInvitation = openInvitation || m.invited;
        if (!m.invited && m.isActiveFlag) {
            usable.push_back(&m);
        }
    }
    std::optional<Membership> current;
    if (!openInvitation) {
        // One usable membership is chosen outright. With several, only a matching preferredId is
        // chosen, and with no match the user selects.
        if (usable.size() == 1) {
            current = *usable.front();
        } else if (preferredId) {
            for (const Membership* m : usable) {
                if (m->providerId == *preferredId) {
                    current = *m;
                    break;
                }
            }
        }
    }
    StaffSession s;
    s.status = SessionStatus::signedIn;
    s.user = user;
    // The stored list holds every membership of this kind, including invited and inactive ones.
    s.memberships = std::move(mine);
    s.current = std::move(current);
    setState(std::move(s));
    return true;
}

QCoro::Task<void> StaffSessionNotifier::login(QString email, QString password) {
    const std::shared_ptr<bool> alive = alive_;
    auto repo = repository();
    // Errors from the sign-in request propagate unchanged and leave the state as it was.
    const AuthSession answer = co_await repo->login(email.trimmed(), password);
    if (!*alive) {
        co_return;
    }
    // The token is stored before _open, so the logout call below is sent with it.
    co_await ref().read(tokenStorageProvider)->write(answer.token);
    if (!*alive) {
        co_return;
    }
    if (_open(answer.user, std::nullopt)) {
        co_return;
    }
    try {
        co_await repo->logout();
    } catch (...) {
        // The server session may already be gone; signing out here goes on regardless.
    }
    if (!*alive) {
        co_return;
    }
    co_await _signOutLocally();
    // After the local sign-out the caller gets an error carrying the wrong-application message, so
    // the form can show it.
    throw ApiException(config_.wrongApplicationMessage);
}

// Sets the chosen membership as current and clears any message left from before.
void StaffSessionNotifier::select(const Membership& membership) {
    StaffSession s = state();
    s.status = SessionStatus::signedIn;
    s.current = membership;
    s.message.reset();
    setState(std::move(s));
}

void StaffSessionNotifier::switchFacility() {
    StaffSession s = state();
    s.status = SessionStatus::signedIn;
    // Dropping current makes needsSelection() true while the user stays signed in.
    s.current.reset();
    setState(std::move(s));
}

QCoro::Task<void> StaffSessionNotifier::answerInvitation(Membership membership, bool accept) {
    const std::shared_ptr<bool> alive = alive_;
    // A membership without a member id puts 0 in the path.
    const QString path = QStringLiteral("/me/invitations/%1/%2")
                             .arg(membership.memberId.value_or(0))
                             .arg(accept ? QStringLiteral("accept") : QStringLiteral("decline"));
    const json::Object answer = co_await ref().read(apiClientProvider)->post(path);
    if (!*alive) {
        co_return;
    }
    const json::Object* data = json::object(answer, "data");
    if (!data) {
        throw RecordError("invitation answer: \"data\" must be an object");
    }
    // The answer's data is the updated user. If declining left no membership of this kind, the
    // user is signed out.
    if (!_open(AppUser::fromJson(*data), std::nullopt)) {
        co_await _signOutLocally();
    }
}

QCoro::Task<void> StaffSessionNotifier::refresh() {
    const std::shared_ptr<bool> alive = alive_;
    std::optional<qint64> remembered;
    // The current facility's id is kept, so a refreshed user with several usable memberships stays
    // on the same one.
    if (state().current) {
        remembered = state().current->providerId;
    }
    const AppUser user = co_await repository()->me();
    if (*alive) {
        _open(user, remembered);  // no membership of ours any more: the state stays as it was
    }
}

QCoro::Task<void> StaffSessionNotifier::logout() {
    const std::shared_ptr<bool> alive = alive_;
    // Push handling stops, and is waited for, before the server hears of the sign-out.
    co_await ref().read(pushServiceProvider)->stop();
    if (!*alive) {
        co_return;
    }
    try {
        co_await repository()->logout();
    } catch (...) {
        // Signing out never fails for the user; the token is cleared below either way.
    }
    if (*alive) {
        co_await _signOutLocally();
    }
}

// The token is cleared first, and the state changes only after storage answers.
QCoro::Task<void> StaffSessionNotifier::_signOutLocally() {
    const std::shared_ptr<bool> alive = alive_;
    co_await ref().read(tokenStorageProvider)->clear();
    if (*alive) {
        setState(signedOut());
    }
}

// ---- Cells --------------------------------------------------------------------------------------

const cells::Cell<StaffSessionConfig> staffSessionConfigProvider("staffSessionConfigProvider",
                                                                 [](cells::Ref&) {
                                                                     return StaffSessionConfig{};
                                                                 });

const cells::Cell<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", [](cells::Ref& ref) {
        // The device name comes from the config cell, so a replaced config rebuilds the repository
        // with the new name.
        return std::make_shared<AuthRepository>(ref.watch(apiClientProvider),
                                                ref.watch(staffSessionConfigProvider).deviceName);
    });

const cells::ControllerCell<StaffSessionNotifier> sessionProvider(
    "sessionProvider", [](cells::Ref ref) {
        // The config is read once when the controller is built, not watched.
        const StaffSessionConfig config = ref.read(staffSessionConfigProvider);
        return std::make_shared<StaffSessionNotifier>(std::move(ref), config);
    });

const cells::Cell<qint64> centreIdProvider("centreIdProvider", [](cells::Ref& ref) {
    // Only the selected id is exposed, so changes elsewhere in the session that keep the same id
    // do not touch cells that depend on it.
    return ref.select(sessionProvider, [](const StaffSession& s) -> qint64 {
        return s.current ? s.current->providerId : 0;
    });
});

}  // namespace zuvo
