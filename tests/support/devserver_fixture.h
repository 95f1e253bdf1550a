#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// Runs zuvo_devserver for a test: a free port, a fresh database in a temporary folder, and a clean
// stop when the object goes away.
class DevServer {
  public:
    DevServer();
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Starts the server and waits until it answers. extraArgs go after --port and --db.
    bool start(QStringList extraArgs = {});
    // The same with fault injection (/__dev routes) switched on.
    bool startWithFaults(QStringList extraArgs = {});
    // Starts again on the same database with the same arguments (a new port).
    bool restart();
    // SIGTERM, a grace period, then SIGKILL.
    void stop();
    // SIGKILL at once, as a crash would.
    void kill();

    int port() const { return port_; }
    QString baseUrl() const;  // "http://127.0.0.1:PORT/api"
    QString dbPath() const;

    // The first capture of the next stdout line matching re that no earlier call returned,
    // waiting up to timeoutMs for it.
    std::optional<QString> waitForOutput(const QRegularExpression& re, int timeoutMs = 5000);

    // Fault injection; needs startWithFaults. path is the full request path ("/api/...").
    // afterRoute: the route runs and commits, then its answer is replaced (a lost answer).
    bool setFault(const QString& method, const QString& path, int status, int delayMs = 0,
                  int times = 1, bool afterRoute = false);
    bool clearFaults();
    // Moves the server's clock forward (expiry tests).
    bool advanceClock(int seconds);

  private:
    bool launch();
    void readOutput();
    bool devRequest(const QByteArray& method, const QString& path, const QByteArray& json);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    QStringList args_;
    QStringList lines_;
    QByteArray partial_;
    int scanned_ = 0;
    int port_ = 0;
};
