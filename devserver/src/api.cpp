/*
 * Registers route handlers through Api, whose wrap builds the function httplib actually runs. That
 * function makes a per-request Call, checks the Authorization header on Signed routes and stores
 * the user id, then runs the handler. An HttpError thrown inside becomes its own status with
 * errorBody; any other std::exception is logged to stderr and answered 500. FieldErrors gathers
 * validation messages per field and throws them as one 422 HttpError. Call reads text fields the
 * same way whether the body is JSON, url-encoded or multipart.
 */
#include "api.h"

#include <charconv>
#include <iostream>

#include "users.h"

namespace zuvo::devserver {

// The lock keeps lines from concurrent worker threads from interleaving on stdout.
void Services::announce(const std::string& line) {
    std::lock_guard lock(consoleMutex_);
    std::cout << line << std::endl;
}

// Each field maps to a JSON array of messages. A repeated field appends to its array, so two calls
// for "email" give {"email": [first, second]}.
void FieldErrors::add(std::string_view field, std::string_view message) {
    auto it = errors_.find(field);
    if (it == errors_.end()) {
        errors_[field] = json::array{json::string(message)};
    } else {
        it->value().as_array().emplace_back(json::string(message));
    }
}

void FieldErrors::throwIfAny() const {
    if (!errors_.empty()) {
        // The first field's first message doubles as the summary, as clients show it.
        auto first = errors_.begin()->value().as_array().front().as_string();
        throw HttpError{422, std::string(first), errors_};
    }
}

json::object errorBody(std::string_view message, const json::object& errors) {
    json::object body;
    body["message"] = message;
    if (!errors.empty()) {
        body["errors"] = errors;
    }
    return body;
}

// Rejects empty text, a leading zero ("0" and "007" both give 404), trailing characters ("12a"),
// out-of-range values and non-positive values. Only the plain digits of a positive id, such as
// "12", pass.
std::int64_t Call::pathId(std::size_t group) const {
    const std::string text = req.matches[static_cast<int>(group)].str();
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text.front() == '0' || ec != std::errc() ||
        end != text.data() + text.size() || value <= 0) {
        throw HttpError{404, "العنصر غير موجود.", {}};
    }
    return value;
}

// The parsed body is kept in body_ after the first read. An empty request body gives an empty
// object rather than an error. Invalid JSON, or JSON that is not an object, gives a 400.
const json::object& Call::jsonBody() {
    if (!body_) {
        body_.emplace();
        if (!req.body.empty()) {
            boost::system::error_code ec;
            json::value parsed = json::parse(req.body, ec);
            if (ec || !parsed.is_object()) {
                throw HttpError{400, "صيغة الطلب غير صحيحة.", {}};
            }
            body_ = std::move(parsed.as_object());
        }
    }
    return *body_;
}

// In multipart bodies, a part with a filename is a file, so it reads as missing here. Url-encoded
// forms go through httplib's params. Otherwise JSON strings come back as they are, numbers as
// their JSON text (42 gives "42"), and null counts as missing.
std::optional<std::string> Call::field(std::string_view key) {
    const std::string name(key);
    if (req.is_multipart_form_data()) {
        auto it = req.files.find(name);
        if (it == req.files.end() || !it->second.filename.empty()) {
            return std::nullopt;
        }
        return it->second.content;
    }
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        return req.has_param(name) ? std::optional(req.get_param_value(name)) : std::nullopt;
    }
    const auto& body = jsonBody();
    auto it = body.find(key);
    if (it == body.end() || it->value().is_null()) {
        return std::nullopt;
    }
    if (it->value().is_string()) {
        return std::string(it->value().as_string());
    }
    if (it->value().is_number()) {
        return json::serialize(it->value());
    }
    // Objects, lists and booleans are not text; treat them as missing so validation says so.
    return std::nullopt;
}

// Only parts carrying a filename count. The pointers refer into req.files, so they are valid only
// while the request lives.
std::vector<const httplib::MultipartFormData*> Call::files(std::string_view key) const {
    std::vector<const httplib::MultipartFormData*> out;
    auto [begin, end] = req.files.equal_range(std::string(key));
    for (auto it = begin; it != end; ++it) {
        if (!it->second.filename.empty()) {
            out.push_back(&it->second);
        }
    }
    return out;
}

void Call::send(int status, const json::value& body) {
    res.status = status;
    res.set_content(json::serialize(body), "application/json; charset=utf-8");
}

void Call::message(int status, std::string_view text) {
    send(status, json::object{{"message", text}});
}

httplib::Server::Handler Api::wrap(Access access, Handler handler) {
    // Api objects are short-lived registrars; the handler keeps only the services.
    return [&app = app_, access, handler = std::move(handler)](const httplib::Request& req,
                                                               httplib::Response& res) {
        Call call(req, res, app);
        // The try also covers authenticate, so a store error while checking the token is logged
        // and answered 500, like a handler failure.
        try {
            if (access == Access::Signed) {
                auto user = authenticate(app.db, req.get_header_value("Authorization"));
                if (!user) {
                    throw HttpError{401, "انتهت الجلسة. سجّل الدخول مجددًا.", {}};
                }
                call.userId_ = *user;
            }
            handler(call);
        } catch (const HttpError& e) {
            call.send(e.status, errorBody(e.message, e.errors));
        } catch (const std::exception& e) {
            std::cerr << "error in " << req.method << ' ' << req.path << ": " << e.what()
                      << std::endl;
            call.send(500, errorBody("حدثت مشكلة في الخادم. حاول مرة أخرى."));
        }
    };
}

// The route is prefix plus pattern, so "/api" and "/orders/(\d+)" give "/api/orders/(\d+)".
// pathId's default group 1 reads that capture.
void Api::get(const std::string& pattern, Access access, Handler handler) {
    server_.Get(prefix_ + pattern, wrap(access, std::move(handler)));
}

void Api::post(const std::string& pattern, Access access, Handler handler) {
    server_.Post(prefix_ + pattern, wrap(access, std::move(handler)));
}

void Api::del(const std::string& pattern, Access access, Handler handler) {
    server_.Delete(prefix_ + pattern, wrap(access, std::move(handler)));
}

}  // namespace zuvo::devserver
