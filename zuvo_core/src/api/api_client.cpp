/*
 * Sends HTTP requests to the platform's API and turns each answer into a JSON object or an
 * ApiException. The public verb methods prepare an encoded query or a Body and hand it to send.
 * send joins the trimmed base address with the path, reads the bearer token from TokenStorage,
 * sends through the one QNetworkAccessManager, arms the time-outs and waits with awaitReply. After
 * each suspension it checks QPointers to the client and to the reply, because either may be
 * destroyed while the coroutine waits. Statuses outside 200–299 become
 * ApiException::fromHttpError, and a 401 first calls onUnauthorized.
 */
#include "api/api_client.h"

#include <qcoro/qcoronetworkreply.h>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

#include "api/await_reply.h"
#include "api/reply_timeouts.h"
#include "api/zuvo_config.h"

namespace zuvo {

// The payload send needs; kind decides whether json, form or neither is sent, and the unused
// members stay empty.
struct ApiClient::Body {
    // Defaults to none, so a default-constructed Body sends no payload.
    enum class Kind { none, json, multipart } kind = Kind::none;
    QByteArray json;
    MultipartForm form;
};

// Bodies are built as named values before any co_await: g++ 12 mishandles braced temporaries
// inside co_await expressions.
ApiClient::Body ApiClient::jsonBody(const json::Value& data) {
    Body body;
    body.kind = Body::Kind::json;
    body.json = json::serialize(data);
    return body;
}

ApiClient::ApiClient(std::shared_ptr<TokenStorage> tokens, ApiClientOptions options)
    : tokens_(std::move(tokens)),
      baseUrl_(options.baseUrl.isEmpty() ? ZuvoConfig::apiBaseUrl() : options.baseUrl),
      options_(std::move(options)) {
    // Trailing slashes go so that appending a path that begins with "/" never yields "//"; for
    // example "x//" becomes "x".
    while (baseUrl_.endsWith(QLatin1Char('/'))) {
        baseUrl_.chop(1);
    }
    // Redirects are followed, except those from https to http.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

ApiClient::~ApiClient() = default;

// Other entries keep their order, and values such as 0, false or an empty array stay; {q:"",
// page:2, tag:null} becomes {page:2}.
json::Object ApiClient::_clean(const json::Object& query) {
    json::Object cleaned;
    for (const auto& entry : query) {
        const json::Value& v = entry.value();
        if (v.is_null() || (v.is_string() && v.get_string().empty())) {
            continue;
        }
        cleaned.emplace(entry.key(), v);
    }
    return cleaned;
}

// Keys and values are percent-encoded separately, and each value is turned into text by
// json::textForm. For example {tag:["x","y"]} gives "tag=x&tag=y". An empty array adds nothing, so
// its key disappears from the query.
QByteArray ApiClient::encodeQuery(const json::Object& cleaned) {
    QByteArray out;
    auto add = [&out](const QByteArray& key, const json::Value& value) {
        // The '&' goes only between pairs, so the result has no leading or trailing separator.
        if (!out.isEmpty()) {
            out += '&';
        }
        out += key;
        out += '=';
        out += QUrl::toPercentEncoding(json::textForm(value));
    };
    for (const auto& entry : cleaned) {
        const QByteArray key = QUrl::toPercentEncoding(json::toQString(entry.key()));
        if (entry.value().is_array()) {
            for (const json::Value& element : entry.value().get_array()) {
                add(key, element);
            }
        } else {
            add(key, entry.value());
        }
    }
    return out;
}

// Only unreserved characters stay literal, so "a/b?c" becomes "a%2Fb%3Fc". The output is ASCII, so
// fromLatin1 is exact.
QString ApiClient::pathSegment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// With no query, or one that cleaning empties, encoded stays empty and send adds no '?'.
QCoro::Task<json::Object> ApiClient::get(QString path, std::optional<json::Object> query) {
    QByteArray encoded;
    if (query) {
        encoded = encodeQuery(_clean(*query));
    }
    Body body;
    co_return co_await send("GET", std::move(path), std::move(encoded), std::move(body));
}

// Body kind none; send still gives POST an empty payload.
QCoro::Task<json::Object> ApiClient::post(QString path) {
    Body body;
    co_return co_await send("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<json::Object> ApiClient::post(QString path, json::Value data) {
    Body body = jsonBody(data);
    co_return co_await send("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<json::Object> ApiClient::post(QString path, MultipartForm form) {
    Body body;
    body.kind = Body::Kind::multipart;
    body.form = std::move(form);
    co_return co_await send("POST", std::move(path), {}, std::move(body));
}

QCoro::Task<json::Object> ApiClient::put(QString path, json::Object data) {
    Body body = jsonBody(data);
    co_return co_await send("PUT", std::move(path), {}, std::move(body));
}

QCoro::Task<json::Object> ApiClient::patch(QString path, json::Object data) {
    Body body = jsonBody(data);
    co_return co_await send("PATCH", std::move(path), {}, std::move(body));
}

QCoro::Task<json::Object> ApiClient::del(QString path, std::optional<json::Object> data) {
    // With no data there is no body at all; with data it goes as JSON.
    Body body = data ? jsonBody(*data) : Body{};
    co_return co_await send("DELETE", std::move(path), {}, std::move(body));
}

namespace {

// Header values built from user text must not be able to end the header.
QByteArray headerSafe(const QString& text) {
    // A quote becomes %22 so it cannot close the quoted parameter, and CR and LF are dropped; for
    // example a"b followed by CRLF becomes a%22b.
    QByteArray utf8 = text.toUtf8();
    utf8.replace('"', "%22").replace('\r', "").replace('\n', "");
    return utf8;
}

QHttpMultiPart* buildMultipart(const MultipartForm& form) {
    // Created without a parent; send parents it to the reply so it lives exactly as long as the
    // upload.
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& entry : form.entries()) {
        QHttpPart part;
        if (const auto* field = std::get_if<MultipartForm::Field>(&entry)) {
            part.setRawHeader("Content-Disposition",
                              "form-data; name=\"" + headerSafe(field->name) + "\"");
            part.setBody(field->value.toUtf8());
        } else {
            const auto& file = std::get<MultipartForm::File>(entry);
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + headerSafe(file.field) +
                                                         "\"; filename=\"" +
                                                         headerSafe(file.file.name) + "\"");
            // An empty media type falls back to the generic binary type.
            part.setRawHeader("Content-Type", file.file.mediaType.isEmpty()
                                                  ? QByteArray("application/octet-stream")
                                                  : headerSafe(file.file.mediaType));
            part.setBody(file.file.bytes);
        }
        multipart->append(part);
    }
    return multipart;
}

// A body that says it is JSON (or says nothing) is decoded; anything else stays text. An empty
// body is null.
json::Value decodeBody(QNetworkReply* reply, const QByteArray& bytes) {
    // A failed parse also falls back to text. So "text/html" with "<p>" becomes a string value,
    // and "application/problem+json" is parsed.
    if (bytes.isEmpty()) {
        return nullptr;
    }
    const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (type.isEmpty() || type.toLower().contains("json")) {
        if (auto parsed = json::parse(bytes)) {
            return std::move(*parsed);
        }
    }
    return json::fromQString(QString::fromUtf8(bytes));
}

}  // namespace

QCoro::Task<json::Object> ApiClient::send(QByteArray verb, QString path, QByteArray query,
                                          Body body) {
    QUrl url(baseUrl_ + path);
    if (!query.isEmpty()) {
        // The query is already percent-encoded ASCII, so StrictMode takes it as it stands.
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Accept-Language", "ar");

    // tokens_->read() may suspend; if the client (and with it network_) is destroyed meanwhile,
    // the request cannot be sent and is reported as no connection.
    QPointer<ApiClient> self(this);
    const std::optional<QString> token = co_await tokens_->read();
    if (!self) {
        throw ApiException(ApiException::kNoConnection);
    }
    if (token && !token->isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }

    QNetworkReply* reply = nullptr;
    switch (body.kind) {
        case Body::Kind::none:
            // A POST without a body still says so (Content-Length: 0); servers wait otherwise.
            reply = verb == "GET" || verb == "DELETE"
                        ? network_.sendCustomRequest(request, verb)
                        : network_.sendCustomRequest(request, verb, QByteArray(""));
            break;
        case Body::Kind::json:
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            reply = network_.sendCustomRequest(request, verb, body.json);
            break;
        case Body::Kind::multipart: {
            QHttpMultiPart* multipart = buildMultipart(body.form);
            reply = network_.sendCustomRequest(request, verb, multipart);
            // The multipart body is deleted together with the reply.
            multipart->setParent(reply);
            break;
        }
    }
    // The manager deletes its replies when it goes; the guard tells us if that happened.
    QPointer<QNetworkReply> guard(reply);
    // Runs on every exit, including throws, so each reply is freed once; deleteLater avoids
    // deleting it while Qt may still be dispatching its signals.
    const auto release = qScopeGuard([guard] {
        if (guard) {
            guard->deleteLater();
        }
    });

    // A time-out aborts the reply, which then finishes without a status; the check below handles
    // that.
    armTimeouts(reply, options_.connectTimeout, options_.receiveTimeout);

    co_await awaitReply(reply);
    // A destroyed reply means the manager went with the client; either way there is no answer to
    // read.
    if (!guard || !self) {
        throw ApiException(ApiException::kNoConnection);
    }

    // The status is invalid when no HTTP response arrived, for example when the connection is
    // refused or aborted by a time-out.
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray bytes = reply->readAll();
    if (!statusAttribute.isValid()) {
        throw ApiException::fromHttpError(HttpFailure{std::nullopt, nullptr});
    }
    const int status = statusAttribute.toInt();
    json::Value decoded = decodeBody(reply, bytes);
    if (status < 200 || status > 299) {
        // onUnauthorized runs before the exception reaches the awaiting caller.
        if (status == 401 && self && onUnauthorized) {
            onUnauthorized();
        }
        throw ApiException::fromHttpError(HttpFailure{status, std::move(decoded)});
    }
    // A body that is not an object is wrapped: [1,2] becomes {"data":[1,2]}, and an empty body
    // becomes {"data":null}.
    if (decoded.is_object()) {
        co_return std::move(decoded.get_object());
    }
    json::Object envelope;
    envelope.emplace("data", std::move(decoded));
    co_return envelope;
}

}  // namespace zuvo
