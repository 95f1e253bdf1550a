/*
 * Runs an HTTP server on loopback in a background thread, with one handler for every method and
 * path. The handler copies each request into a RecordedRequest, appends it and picks its response
 * under one mutex, so the test thread can read requests() and change the script while requests
 * arrive. Delayed answers wait on a condition variable that the destructor signals, so shutdown
 * does not sit out a long delay.
 */
#include "support/scripted_server.h"

#include <httplib.h>

#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace zuvo::test {

std::string RecordedRequest::header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    // Returns an empty string when the header is absent; use hasHeader to tell a missing header
    // from an empty one.
    return it == headers.end() ? std::string() : it->second;
}

ScriptedServer::ScriptedServer() : server_(std::make_unique<httplib::Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest r;
        r.method = req.method;
        r.path = req.path;
        r.target = req.target;
        r.body = req.body;
        for (const auto& [name, value] : req.headers) {
            // Names are lower-cased so lookups ignore the client's casing: "Content-Type" is
            // stored as "content-type".
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            r.headers.emplace(lower, value);
        }
        for (const auto& [name, value] : req.params) {
            r.params.emplace(name, value);
        }
        for (const auto& [name, file] : req.files) {
            // Each uploaded multipart file becomes a part, keeping its field name, file name, type
            // and content.
            r.parts.push_back({file.name, file.filename, file.content_type, file.content});
        }
        ScriptedResponse answer;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
            // The key is the method, a space and the path without its query, e.g. "POST
            // /api/login"; any other key gets fallback_. The answer is copied so it stays fixed
            // for this request even if the script changes.
            auto it = routes_.find(req.method + " " + req.path);
            answer = it == routes_.end() ? fallback_ : it->second;
        }
        if (answer.delayMs > 0) {
            // wait_for releases the lock while waiting, so other requests and the test are not
            // blocked during the delay.
            std::unique_lock lock(mutex_);
            stopping_.wait_for(lock, std::chrono::milliseconds(answer.delayMs),
                               [this] { return stopped_; });
        }
        res.status = answer.status;
        for (const auto& [name, value] : answer.headers) {
            res.set_header(name, value);
        }
        // An empty body with an empty content type sends no content; if either is set, both are
        // sent.
        if (!answer.body.empty() || !answer.contentType.empty()) {
            res.set_content(answer.body, answer.contentType);
        }
    };
    const std::string any = R"(.*)";
    server_->Get(any, handler);
    server_->Post(any, handler);
    server_->Put(any, handler);
    server_->Patch(any, handler);
    server_->Delete(any, handler);
    // The port is bound before the thread starts, so port_ is known when the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Returns only once the listen loop is running, so the test's first request finds the server
    // serving.
    while (!server_->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ScriptedServer::~ScriptedServer() {
    {
        // stopped_ is set under the lock and notified before stopping, so handlers in a delay wake
        // at once and the join is not held up.
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    stopping_.notify_all();
    server_->stop();
    thread_.join();
}

void ScriptedServer::respond(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(response);
}

void ScriptedServer::respondTo(const std::string& method, const std::string& path,
                               ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    routes_[method + " " + path] = std::move(response);
}

QString ScriptedServer::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it while new requests are being appended.
    return requests_;
}

RecordedRequest ScriptedServer::last() const {
    std::lock_guard lock(mutex_);
    // A default record, with empty fields, when nothing has arrived.
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

int ScriptedServer::closedPort() {
    QTcpServer probe;
    // Port 0 makes the system pick a free loopback port, which is then freed.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();  // nothing listens there any more: connections are refused
    return port;
}

}  // namespace zuvo::test
