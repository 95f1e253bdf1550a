/*
 * Starts the devserver binary as a child process, learns its port from a stdout line, then polls
 * an API route until it answers before reporting success. Stdout is split into whole trimmed lines
 * plus a pending partial tail, and a cursor over those lines makes each matching line be returned
 * only once. restart reuses the arguments start stored and goes through the same launch, while
 * stop and kill drain output before dropping the process. The fault and clock routes all go
 * through one blocking request helper.
 */
#include "devserver_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <boost/json.hpp>

// Without the devserver in the build, start() fails instead of the whole support library.
#ifndef ZUVO_DEVSERVER_BIN
#define ZUVO_DEVSERVER_BIN ""
#endif

namespace {

// Each of the three waits in launch (process start, port line, readiness poll) gets this whole
// budget, so a failing launch can take far longer than this in total.
constexpr int kStartTimeoutMs = 30000;

// One request on a private event loop; the status, or 0 when there was no answer.
int syncRequest(const QByteArray& method, const QUrl& url, const QByteArray& body) {
    QNetworkAccessManager manager;
    // A proxy from the environment must not stand between the test and a loopback server.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(5000);
    // sendCustomRequest accepts any verb, such as DELETE with an empty body, and the transfer
    // timeout aborts a stalled reply so the loop below still ends.
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // A refused connection or an aborted reply carries no status attribute, so toInt yields 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

}  // namespace

DevServer::DevServer() = default;

DevServer::~DevServer() {
    stop();
}

QString DevServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port_);
}

QString DevServer::dbPath() const {
    return dir_.filePath(QStringLiteral("db.sqlite"));
}

bool DevServer::start(QStringList extraArgs) {
    // args_ is kept so restart launches again with the same database path and flags; --db comes
    // first, then extraArgs.
    args_ = QStringList{QStringLiteral("--db"), dbPath()} + extraArgs;
    return launch();
}

bool DevServer::startWithFaults(QStringList extraArgs) {
    return start(QStringList{QStringLiteral("--enable-faults")} + extraArgs);
}

bool DevServer::restart() {
    // The temporary folder and its database outlive the stopped process, so only the port changes.
    stop();
    return launch();
}

bool DevServer::launch() {
    // Fails without starting anything when the temporary folder could not be made or no binary
    // path was compiled in.
    if (!dir_.isValid() || QStringLiteral(ZUVO_DEVSERVER_BIN).isEmpty()) {
        return false;
    }
    process_ = std::make_unique<QProcess>();
    // The request log goes to the test's own stderr, shown when a test fails.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the server pick a free port, which it reports on stdout.
    process_->start(QStringLiteral(ZUVO_DEVSERVER_BIN),
                    QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args_);
    if (!process_->waitForStarted(kStartTimeoutMs)) {
        return false;
    }
    auto port = waitForOutput(
        QRegularExpression(QStringLiteral("^listening on http://[^:]+:(\\d+)$")), kStartTimeoutMs);
    if (!port) {
        stop();
        return false;
    }
    port_ = port->toInt();
    // Bound is not yet serving: wait for a real answer.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStartTimeoutMs) {
        // Any status but 200, including 0 for a refused connection, means the server is not ready
        // yet.
        if (syncRequest("GET", QUrl(baseUrl() + QStringLiteral("/regions")), {}) == 200) {
            return true;
        }
        QThread::msleep(20);
    }
    stop();
    return false;
}

void DevServer::stop() {
    if (!process_) {
        return;
    }
    if (process_->state() != QProcess::NotRunning) {
        // terminate first, giving up to 10 s to exit, then kill with a further 5 s wait.
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    // Drains stdout before the process is dropped, so lines written during shutdown are still in
    // lines_ for waitForOutput.
    readOutput();
    process_.reset();
}

void DevServer::kill() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    readOutput();
    process_.reset();
}

// Does nothing once the process is gone. A tail without a newline waits in partial_ for the next
// read: "ab\ncd" adds "ab" to lines_ and keeps "cd".
void DevServer::readOutput() {
    if (!process_) {
        return;
    }
    partial_ += process_->readAllStandardOutput();
    qsizetype newline;
    while ((newline = partial_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(partial_.left(newline)).trimmed();
        partial_.remove(0, newline + 1);
    }
}

std::optional<QString> DevServer::waitForOutput(const QRegularExpression& re, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (true) {
        readOutput();
        // Resumes from scanned_, so each line is tested once across all calls, whatever pattern
        // they use.
        for (; scanned_ < lines_.size(); ++scanned_) {
            auto match = re.match(lines_[scanned_]);
            if (match.hasMatch()) {
                // Needed because returning skips the loop's own increment; without it the next
                // call would return the same line again.
                ++scanned_;
                return match.captured(1);
            }
        }
        const qint64 left = timeoutMs - timer.elapsed();
        // Lines already read are always scanned once before this, so output from a process that
        // has just exited can still match.
        if (left <= 0 || !process_ || process_->state() == QProcess::NotRunning) {
            return std::nullopt;
        }
        // Waits in slices of at most 100 ms so the deadline and the process state are checked
        // again often.
        process_->waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100)));
    }
}

bool DevServer::devRequest(const QByteArray& method, const QString& path, const QByteArray& json) {
    // The dev routes sit beside /api under /__dev on the same port; path is appended as given,
    // e.g. "/faults".
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/__dev%2").arg(port_).arg(path));
    const int status = syncRequest(method, url, json);
    // Any 2xx counts as success; 0 from a failed request counts as failure.
    return status >= 200 && status < 300;
}

bool DevServer::setFault(const QString& method, const QString& path, int status, int delayMs,
                         int times, bool afterRoute) {
    const boost::json::object fault{{"method", method.toStdString()},
                                    {"path", path.toStdString()},
                                    {"status", status},
                                    {"delay_ms", delayMs},
                                    {"times", times},
                                    {"after_route", afterRoute}};
    return devRequest("POST", QStringLiteral("/faults"),
                      QByteArray::fromStdString(boost::json::serialize(fault)));
}

bool DevServer::clearFaults() {
    return devRequest("DELETE", QStringLiteral("/faults"), {});
}

bool DevServer::advanceClock(int seconds) {
    const boost::json::object body{{"advance_seconds", seconds}};
    return devRequest("POST", QStringLiteral("/clock"),
                      QByteArray::fromStdString(boost::json::serialize(body)));
}
