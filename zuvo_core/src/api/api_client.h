#pragma once

#include <qcoro/qcorotask.h>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "api/api_exception.h"
#include "api/token_storage.h"
#include "api/upload_file.h"
#include "json/json.h"

class QNetworkReply;

namespace zuvo {

struct ApiClientOptions {
    QString baseUrl;  // empty: the configured API base address
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{30000};
};

// Every exchange with the platform goes through here. Each call returns a JSON object (a body that
// is not an object comes back under "data") or throws ApiException with a message ready to show.
class ApiClient : public QObject {
    Q_OBJECT
  public:
    explicit ApiClient(std::shared_ptr<TokenStorage> tokens, ApiClientOptions options = {});
    ~ApiClient() override;

    QCoro::Task<json::Object> get(QString path, std::optional<json::Object> query = std::nullopt);
    QCoro::Task<json::Object> post(QString path);
    QCoro::Task<json::Object> post(QString path, json::Value data);
    QCoro::Task<json::Object> post(QString path, MultipartForm form);
    QCoro::Task<json::Object> put(QString path, json::Object body);
    QCoro::Task<json::Object> patch(QString path, json::Object body);
    // DELETE; "delete" itself is a C++ keyword.
    QCoro::Task<json::Object> del(QString path, std::optional<json::Object> data = std::nullopt);

    // Called, without waiting for it, whenever any response has status 401.
    std::function<void()> onUnauthorized;

    TokenStorage& tokenStorage() { return *tokens_; }
    const QString& baseUrl() const { return baseUrl_; }

    // The query as it is sent: entries whose value is null or the empty text removed.
    static json::Object _clean(const json::Object& query);
    // The encoded query string; list values repeat the key once per element.
    static QByteArray encodeQuery(const json::Object& cleaned);
    // Percent-encodes one path segment so that outside text cannot change the path.
    static QString pathSegment(const QString& text);

  private:
    struct Body;
    static Body jsonBody(const json::Value& data);
    QCoro::Task<json::Object> send(QByteArray verb, QString path, QByteArray query, Body body);

    std::shared_ptr<TokenStorage> tokens_;
    QString baseUrl_;
    ApiClientOptions options_;
    QNetworkAccessManager network_;
};

}  // namespace zuvo
