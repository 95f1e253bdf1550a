#pragma once

#include <httplib.h>

#include <boost/json.hpp>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"
#include "config.h"
#include "db.h"
#include "faults.h"

namespace zuvo::devserver {

namespace json = boost::json;

// What the route handlers share: the store, the clock, the settings and the console.
struct Services {
    Services(Db& db, Clock& clock, const Config& config, Faults& faults, std::string linkKey)
        : db(db), clock(clock), config(config), faults(faults), linkKey(std::move(linkKey)) {}

    Db& db;
    Clock& clock;
    const Config& config;
    Faults& faults;
    // Scheme, host and port that links handed to clients point at.
    std::string publicBase;
    // Key of the signed attachment links (hex), kept in the store.
    std::string linkKey;

    // A line for the person running the server (stdout), e.g. the demo mail outbox.
    void announce(const std::string& line);

  private:
    std::mutex consoleMutex_;
};

// Thrown by handlers; becomes the error body {"message", "errors"} with this status.
struct HttpError {
    int status;
    std::string message;
    json::object errors;
};

// Per-field validation messages, in the order they were found.
class FieldErrors {
  public:
    void add(std::string_view field, std::string_view message);
    bool has(std::string_view field) const { return errors_.contains(field); }
    bool empty() const { return errors_.empty(); }
    // 422 with every message collected, when there is any.
    void throwIfAny() const;

  private:
    json::object errors_;
};

json::object errorBody(std::string_view message, const json::object& errors = {});

class Call {
  public:
    Call(const httplib::Request& req, httplib::Response& res, Services& app)
        : req(req), res(res), app(app) {}

    const httplib::Request& req;
    httplib::Response& res;
    Services& app;

    // The signed-in user; only on routes registered with Access::Signed.
    std::int64_t userId() const { return userId_; }
    // A numeric path segment; anything but a plain positive integer is a 404.
    std::int64_t pathId(std::size_t group = 1) const;
    // A text field of the body, whether it came as JSON, a form or a multipart part.
    std::optional<std::string> field(std::string_view key);
    std::string text(std::string_view key) { return field(key).value_or(""); }
    // The JSON body itself, for values that are not text (lists, objects, flags, null); empty
    // when there is no body, 400 when the body is not a JSON object.
    const json::object& jsonObject() { return jsonBody(); }
    // The uploaded files sent under this multipart name.
    std::vector<const httplib::MultipartFormData*> files(std::string_view key) const;

    void send(int status, const json::value& body);
    void message(int status, std::string_view text);

  private:
    const json::object& jsonBody();

    std::int64_t userId_ = 0;
    std::optional<json::object> body_;
    friend class Api;
};

enum class Access { Public, Signed };

// Registers routes under a prefix, turning HttpError and other failures into error bodies and
// checking the bearer token on signed routes before the handler runs.
class Api {
  public:
    using Handler = std::function<void(Call&)>;

    Api(httplib::Server& server, Services& app, std::string prefix)
        : server_(server), app_(app), prefix_(std::move(prefix)) {}

    void get(const std::string& pattern, Access access, Handler handler);
    void post(const std::string& pattern, Access access, Handler handler);
    void del(const std::string& pattern, Access access, Handler handler);

    Services& app() { return app_; }

  private:
    httplib::Server::Handler wrap(Access access, Handler handler);

    httplib::Server& server_;
    Services& app_;
    std::string prefix_;
};

}  // namespace zuvo::devserver
