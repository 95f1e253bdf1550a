#include "http_client.h"

namespace json = boost::json;

// Returns empty text for any body that is not an object with a string message, including the null
// left by a body that is not JSON.
std::string Answer::message() const {
    if (!body.is_object() || !object().contains("message") || !object().at("message").is_string()) {
        return {};
    }
    return std::string(object().at("message").as_string());
}

// When "errors" is present it must be an object, because as_object throws otherwise. The keys come
// back in the object's order.
std::vector<std::string> Answer::errorKeys() const {
    std::vector<std::string> keys;
    if (body.is_object() && object().contains("errors")) {
        for (const auto& entry : object().at("errors").as_object()) {
            keys.emplace_back(entry.key());
        }
    }
    return keys;
}

// With keep-alive off, each request opens its own connection, so a connection broken by a killed
// server is not reused.
Http::Http(int port) : client_("127.0.0.1", port) {
    client_.set_read_timeout(30, 0);
    client_.set_keep_alive(false);
}

httplib::Headers Http::headers(const std::string& token) const {
    httplib::Headers h{{"Accept", "application/json"}};
    if (!token.empty()) {
        h.emplace("Authorization", "Bearer " + token);
    }
    return h;
}

// A request that got no response leaves status 0 and a null body. A response whose body is not
// JSON keeps its text in raw, while body is set to null.
Answer Http::answer(const httplib::Result& result) {
    Answer a;
    if (!result) {
        return a;
    }
    a.status = result->status;
    a.raw = result->body;
    a.contentType = result->get_header_value("Content-Type");
    boost::system::error_code ec;
    a.body = json::parse(a.raw, ec);
    if (ec) {
        a.body = nullptr;
    }
    return a;
}

// Each of these helpers puts /api before the path, so "/auth/login" is sent as "/api/auth/login".
Answer Http::get(const std::string& path, const std::string& token) {
    return answer(client_.Get("/api" + path, headers(token)));
}

Answer Http::post(const std::string& path, const json::object& body, const std::string& token) {
    return answer(
        client_.Post("/api" + path, headers(token), json::serialize(body), "application/json"));
}

Answer Http::postForm(const std::string& path, const httplib::MultipartFormDataItems& items,
                      const std::string& token) {
    return answer(client_.Post("/api" + path, headers(token), items));
}

Answer Http::del(const std::string& path, const json::object& body, const std::string& token) {
    return answer(
        client_.Delete("/api" + path, headers(token), json::serialize(body), "application/json"));
}

// No headers are sent here at all, not even Accept.
Answer Http::getRaw(const std::string& pathAndQuery) {
    return answer(client_.Get(pathAndQuery));
}

// Any status other than 200 gives empty text. A 200 without a string token throws from at or
// as_string. device_name is always the same fixed text.
std::string Http::login(const std::string& email, const std::string& password) {
    auto a = post("/auth/login",
                  {{"email", email}, {"password", password}, {"device_name", "radiology-app"}});
    if (a.status != 200) {
        return {};
    }
    return std::string(a.object().at("token").as_string());
}
