#pragma once

#include <httplib.h>

#include <boost/json.hpp>
#include <string>

// A blocking client for the devserver tests: every answer comes back with its status and the
// body decoded when it is JSON.
struct Answer {
    int status = 0;
    boost::json::value body;
    std::string raw;
    std::string contentType;

    const boost::json::object& object() const { return body.as_object(); }
    std::string message() const;
    // The field names of "errors", in order.
    std::vector<std::string> errorKeys() const;
};

class Http {
  public:
    explicit Http(int port);

    Answer get(const std::string& path, const std::string& token = {});
    Answer post(const std::string& path, const boost::json::object& body,
                const std::string& token = {});
    Answer postForm(const std::string& path, const httplib::MultipartFormDataItems& items,
                    const std::string& token = {});
    Answer del(const std::string& path, const boost::json::object& body,
               const std::string& token = {});
    // Any URL on the server, path and query included, without "/api" added.
    Answer getRaw(const std::string& pathAndQuery);

    // The bearer token of a successful sign-in, or the empty text.
    std::string login(const std::string& email, const std::string& password);

  private:
    httplib::Headers headers(const std::string& token) const;
    static Answer answer(const httplib::Result& result);

    httplib::Client client_;
};
