#pragma once

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace zuvo {

// Waits until a reply finishes or is destroyed (its manager went away with its owner). Waiting on
// the finished signal alone would never end in the second case and would strand the coroutine.
// The caller resumes from the event loop, never inside the reply's own signal or destructor.
struct ReplyAwaiter {
    QPointer<QNetworkReply> reply;

    bool await_ready() const { return !reply || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [handle, resumed] {
            if (!*resumed) {
                *resumed = true;
                QTimer::singleShot(0, qApp, [handle] { handle.resume(); });
            }
        };
        QObject::connect(reply, &QNetworkReply::finished, qApp, resume);
        QObject::connect(reply, &QObject::destroyed, qApp, resume);
    }
    void await_resume() const {}
};

inline QCoro::Task<void> awaitReply(QNetworkReply* reply) {
    ReplyAwaiter awaiter{reply};  // named: see the async rules in docs/architecture.md
    co_await awaiter;
}

}  // namespace zuvo
