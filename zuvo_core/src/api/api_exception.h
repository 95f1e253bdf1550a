#pragma once

#include <QMap>
#include <QString>
#include <exception>
#include <optional>

#include "json/json.h"

namespace zuvo {

// What the HTTP layer knows about a failed request: no status means no response at all
// (refused, timed out, cancelled); otherwise the status and the decoded body.
struct HttpFailure {
    std::optional<int> status;
    json::Value body;
};

// Every failure the user may see, with a finished Arabic sentence as its message.
class ApiException : public std::exception {
  public:
    static const QString kNoConnection;    // no response at all
    static const QString kGeneric;         // a response without a usable message
    static const QString kSessionExpired;  // status 401

    explicit ApiException(QString message);
    ApiException(QString message, std::optional<int> status, QMap<QString, QString> fieldErrors);

    static ApiException fromHttpError(const HttpFailure& failure);

    const QString& message() const { return message_; }
    std::optional<int> statusCode() const { return status_; }
    // Per input field, the first message the server gave for it.
    const QMap<QString, QString>& fieldErrors() const { return fieldErrors_; }
    QString fieldError(const QString& field) const { return fieldErrors_.value(field); }

    const char* what() const noexcept override { return utf8_.constData(); }

  private:
    QString message_;
    std::optional<int> status_;
    QMap<QString, QString> fieldErrors_;
    QByteArray utf8_;
};

// The text to show for any caught failure: the ApiException's message, else the fallback.
QString messageFor(std::exception_ptr error, const QString& fallback = ApiException::kGeneric);

}  // namespace zuvo
