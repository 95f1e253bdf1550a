#pragma once

#include <QString>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zuvo::test {

// What the scripted server answers: any status, body, headers and delay.
struct ScriptedResponse {
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    int delayMs = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

struct RecordedPart {
    std::string name, filename, contentType, content;
};

// What the server received, as it arrived.
struct RecordedRequest {
    std::string method, path, target, body;
    std::multimap<std::string, std::string> headers;  // names in lower case
    std::multimap<std::string, std::string> params;
    std::vector<RecordedPart> parts;

    bool hasHeader(const std::string& lowerName) const { return headers.count(lowerName) != 0; }
    std::string header(const std::string& lowerName) const;
};

// A small HTTP server on loopback, in its own thread, that answers from a script and records every
// request. Responses are chosen by "METHOD path", falling back to the default response.
class ScriptedServer {
  public:
    ScriptedServer();
    ~ScriptedServer();

    void respond(ScriptedResponse response);
    void respondTo(const std::string& method, const std::string& path, ScriptedResponse response);

    // "http://127.0.0.1:PORT"
    QString url() const;
    int port() const { return port_; }
    std::vector<RecordedRequest> requests() const;
    RecordedRequest last() const;

    // A loopback port where nothing listens.
    static int closedPort();

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool stopped_ = false;
    ScriptedResponse fallback_;
    std::map<std::string, ScriptedResponse> routes_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace zuvo::test
