/*
 * Wraps a child page and ties the push service to the session: a session watch turns it on when
 * signed in and off otherwise. While on, the service's open and foreground handlers forward
 * notification payloads to the open_ callback.
 */
#include "push/push_gate.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/messages.h"
#include "kit/watch.h"
#include "staff_session.h"

namespace zuvo::ui {

PushGate::PushGate(cells::Scope& scope, QWidget* child, Open open, QWidget* parent)
    : QWidget(parent), scope_(scope), open_(std::move(open)) {
    setObjectName(QStringLiteral("pushGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    watch<StaffSession>(this, scope_, sessionProvider, [this](const StaffSession& s) {
        setEnabledState(s.status == SessionStatus::signedIn);
    });
}

// Repeated states are ignored; a first value of false only records the state, stopping nothing
// that was never started.
void PushGate::setEnabledState(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    const bool wasEnabled = enabled_.value_or(false);
    enabled_ = enabled;
    if (enabled) {
        start();
    } else if (wasEnabled) {
        scope_.read(pushServiceProvider)->stop();  // not awaited
    }
}

void PushGate::start() {
    auto service = scope_.read(pushServiceProvider);
    QPointer<PushGate> self(this);
    // Handlers are replaced on each start and capture only a QPointer, so they do nothing once the
    // gate is gone.
    service->openHandler = [self](const PushService::Payload& payload) {
        // After the current work, and only while the gate is still on screen.
        QTimer::singleShot(0, [self, payload] {
            if (self && self->open_) {
                self->open_(payload);
            }
        });
    };
    service->foregroundHandler = [self](const QString& title, const QString& body,
                                        const PushService::Payload& payload) {
        if (!self) {
            return;
        }
        showInfoWithAction(self, title + QLatin1Char('\n') + body, QStringLiteral("افتح"),
                           [self, payload] {
                               if (self && self->open_) {
                                   self->open_(payload);
                               }
                           });
    };
    service->start();  // not awaited
}

}  // namespace zuvo::ui
