/*
 * Builds the user-facing ApiException from an HTTP failure and recovers display text from any
 * caught exception. fromHttpError picks the message in rising priority: the generic text, the
 * server's "message", the first field error, and for 401 the session text. A missing status
 * short-circuits to the no-connection text. messageFor rethrows the stored exception to find out
 * whether it is an ApiException.
 */
#include "api/api_exception.h"

namespace zuvo {

const QString ApiException::kNoConnection =
    QStringLiteral("تعذّر الاتصال بالخادم. تأكد من الإنترنت وحاول مجددًا.");
const QString ApiException::kGeneric = QStringLiteral("حدثت مشكلة. حاول مرة أخرى.");
const QString ApiException::kSessionExpired = QStringLiteral("انتهت الجلسة. سجّل الدخول مجددًا.");

ApiException::ApiException(QString message) : ApiException(std::move(message), std::nullopt, {}) {}

// utf8_ is kept so that what() returns a pointer that stays valid as long as the exception does.
ApiException::ApiException(QString message, std::optional<int> status,
                           QMap<QString, QString> fieldErrors)
    : message_(std::move(message)),
      status_(status),
      fieldErrors_(std::move(fieldErrors)),
      utf8_(message_.toUtf8()) {}

// For example, status 422 with {"message":"m","errors":{"email":["taken","x"],"name":[]}} gives
// message "taken" and fieldErrors {email:"taken"}; name is skipped because its list is empty.
ApiException ApiException::fromHttpError(const HttpFailure& failure) {
    if (!failure.status) {
        return ApiException(kNoConnection);
    }
    QString message = kGeneric;
    QMap<QString, QString> fieldErrors;
    if (failure.body.is_object()) {
        const json::Object& body = failure.body.get_object();
        if (auto m = json::optString(body, "message"); m && !m->isEmpty()) {
            message = *m;
        }
        QString firstFieldError;
        bool haveFirst = false;
        if (const json::Object* errors = json::object(body, "errors")) {
            // Server order decides which field error leads.
            for (const auto& entry : *errors) {
                if (!entry.value().is_array() || entry.value().get_array().empty()) {
                    continue;
                }
                const QString text = json::textForm(entry.value().get_array().front());
                fieldErrors.insert(json::toQString(entry.key()), text);
                if (!haveFirst) {
                    firstFieldError = text;
                    haveFirst = true;
                }
            }
        }
        if (haveFirst) {
            message = firstFieldError;
        }
    }
    // A 401 always shows the session text, but the field errors gathered above are kept.
    if (*failure.status == 401) {
        message = kSessionExpired;
    }
    return ApiException(message, failure.status, std::move(fieldErrors));
}

QString messageFor(std::exception_ptr error, const QString& fallback) {
    if (!error) {
        return fallback;
    }
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e.message();
    } catch (...) {
        return fallback;
    }
}

}  // namespace zuvo
