/*
 * Runs `ApiClient` against a local `ScriptedServer` that plays back scripted responses and records
 * each request it gets. The tests cover how replies are shaped into `json::Object`, how queries,
 * headers and bodies are encoded, and how failures become `ApiException`. `run` drives each
 * coroutine task to completion. The fixture builds one client lazily over a `TokenStorage` backed
 * by a `MemorySecureStore`, so writing a token in the store changes the requests that client sends
 * next.
 */
#include <gtest/gtest.h>

#include "api/api_client.h"
#include "support/async.h"
#include "support/scripted_server.h"

using namespace zuvo;
using zuvo::test::RecordedRequest;
using zuvo::test::run;
using zuvo::test::ScriptedResponse;
using zuvo::test::ScriptedServer;

namespace {

class ApiClientTest : public ::testing::Test {
  protected:
    // The client is built only on the first call, so options passed later are ignored. An empty
    // base URL is replaced by the scripted server's address with "/api" added.
    ApiClient& client(ApiClientOptions options = {}) {
        if (!client_) {
            if (options.baseUrl.isEmpty()) {
                options.baseUrl = server.url() + "/api";
            }
            client_ = std::make_unique<ApiClient>(tokens, options);
        }
        return *client_;
    }

    // Returns the thrown `ApiException` for inspection. If the task succeeds, the test is marked
    // failed, and an exception with an empty message is returned so the test can keep running.
    ApiException failure(QCoro::Task<json::Object> task) {
        try {
            run(std::move(task));
        } catch (const ApiException& e) {
            return e;
        }
        ADD_FAILURE() << "the request did not fail";
        return ApiException(QString());
    }

    ScriptedServer server;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::shared_ptr<TokenStorage> tokens = std::make_shared<TokenStorage>("k", store);
    std::unique_ptr<ApiClient> client_;
};

// An object body comes back unchanged, and any other body is wrapped under "data". A body labelled
// JSON that does not parse is kept as text, and an empty 204 reply gives null.
TEST_F(ApiClientTest, BodiesThatAreNotObjectsComeBackUnderData) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        const char* expected;
    };
    // The client is reused for every row while the server plays back one scripted response per
    // request.
    const Case cases[] = {
        {"object as is", {200, R"({"a":1,"data":[2]})"}, R"({"a":1,"data":[2]})"},
        {"array", {200, R"([1,{"b":2}])"}, R"({"data":[1,{"b":2}]})"},
        {"number", {200, "42"}, R"({"data":42})"},
        {"plain text", {200, "تم", "text/plain; charset=utf-8"}, R"({"data":"تم"})"},
        {"json that is not json", {200, "{oops", "application/json"}, R"({"data":"{oops"})"},
        {"empty body", {204, "", ""}, R"({"data":null})"},
    };
    for (const auto& c : cases) {
        server.respond(c.response);
        const json::Object got = run(client().get("/x"));
        EXPECT_EQ(json::serialize(got), QByteArray(c.expected)) << c.name;
    }
}

// Only null and empty strings are dropped. Zero, false and a whitespace-only string are still
// sent. A list sends its key once per element, and "&", "=" and "+" inside a value reach the
// server unchanged.
TEST_F(ApiClientTest, QueryDropsNullAndEmptyTextOnlyAndRepeatsListKeys) {
    json::Object query{{"empty", ""}, {"none", nullptr}, {"one", 1},        {"zero", 0},
                       {"no", false}, {"blank", "  "},   {"ids", {7, "x"}}, {"q", "a&b=c+d"}};
    const QByteArray before = json::serialize(query);
    run(client().get("/search", query));

    EXPECT_EQ(json::serialize(query), before) << "the caller's map is untouched";
    const RecordedRequest r = server.last();
    EXPECT_EQ(r.path, "/api/search");
    EXPECT_EQ(r.params.count("empty"), 0u);
    EXPECT_EQ(r.params.count("none"), 0u);
    const std::multimap<std::string, std::string> expected{
        {"one", "1"}, {"zero", "0"}, {"no", "false"}, {"blank", "  "},
        {"ids", "7"}, {"ids", "x"},  {"q", "a&b=c+d"}};
    EXPECT_EQ(r.params, expected);

    // With no query argument, the target has no "?" at all.
    run(client().get("/plain"));
    EXPECT_EQ(server.last().target, "/api/plain") << "no query gives no query string";
}

TEST_F(ApiClientTest, FixedHeadersAndBearerOnlyWithAToken) {
    run(client().get("/me"));
    RecordedRequest r = server.last();
    EXPECT_EQ(r.header("accept"), "application/json");
    EXPECT_EQ(r.header("accept-language"), "ar");
    EXPECT_FALSE(r.hasHeader("authorization"));

    // The token is written after the client exists and still shows up on the next request, so it
    // is read again for each request.
    run(tokens->write("t0k3n"));
    run(client().get("/me"));
    EXPECT_EQ(server.last().header("authorization"), "Bearer t0k3n");
}

// Expected bodies are parsed and compared as JSON, so "1.5E0" only has to equal the sent number,
// not match its spelling.
TEST_F(ApiClientTest, EachOperationSendsItsMethodAndJsonBody) {
    struct Case {
        const char* method;
        std::function<QCoro::Task<json::Object>(ApiClient&)> call;
        const char* body;
    };
    const Case cases[] = {
        {"POST",
         [](ApiClient& c) {
             return c.post("/a", json::Object{{"n", 1.5}});
         },
         R"({"n":1.5E0})"},
        {"POST",
         [](ApiClient& c) {
             return c.post("/a", json::Array{1, 2});
         },
         "[1,2]"},
        {"POST", [](ApiClient& c) { return c.post("/a"); }, ""},
        {"PUT",
         [](ApiClient& c) {
             return c.put("/a", {{"k", "v"}});
         },
         R"({"k":"v"})"},
        {"PATCH",
         [](ApiClient& c) {
             return c.patch("/a", {{"k", true}});
         },
         R"({"k":true})"},
        {"DELETE", [](ApiClient& c) { return c.del("/a"); }, ""},
        {"DELETE",
         [](ApiClient& c) {
             return c.del("/a", json::Object{{"id", 3}});
         },
         R"({"id":3})"},
    };
    for (const auto& c : cases) {
        run(c.call(client()));
        const RecordedRequest r = server.last();
        EXPECT_EQ(r.method, c.method);
        // An empty expected body means nothing was sent, and in that case the content type is not
        // checked.
        if (std::string(c.body).empty()) {
            EXPECT_TRUE(r.body.empty()) << c.method;
        } else {
            EXPECT_EQ(json::parse(QByteArray::fromStdString(r.body)),
                      json::parse(QByteArray(c.body)))
                << c.method;
            EXPECT_EQ(r.header("content-type"), "application/json");
        }
    }
}

// On a 401 the hook runs once and the call still throws, with the session-expired message
// replacing the server's message.
TEST_F(ApiClientTest, UnauthorizedClearsTheTokenFiresTheHookAndStillFails) {
    run(tokens->write("old"));
    int fired = 0;
    client().onUnauthorized = [&] {
        ++fired;
        // The clear is started and not awaited, yet the token is gone by the next request.
        tokens->clear();  // as the session does: started, not awaited
    };
    server.respond({401, R"({"message":"Unauthenticated."})"});

    const ApiException e = failure(client().get("/me"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(e.statusCode(), 401);
    EXPECT_EQ(e.message(), ApiException::kSessionExpired);
    EXPECT_EQ(run(tokens->read()), std::nullopt);

    server.respond({200, "{}"});
    run(client().get("/me"));
    EXPECT_FALSE(server.last().hasHeader("authorization"));
}

TEST_F(ApiClientTest, FailuresMapToTheirMessages) {
    server.respond({500, "<html><body>Server Error</body></html>", "text/html"});
    ApiException e = failure(client().get("/x"));
    EXPECT_EQ(e.message(), ApiException::kGeneric);
    EXPECT_EQ(e.statusCode(), 500);

    // The message becomes the first entry of the first non-empty error list. "name" is empty and
    // skipped, so the message is the first "phone" entry, and each field keeps only its first
    // entry.
    server.respond({422, R"({"message":"The given data was invalid.","errors":{"name":[],
        "phone":["رقم غير صحيح","مطلوب"],"email":["بريد مستخدم"]}})"});
    e = failure(client().post("/x", json::Object{}));
    EXPECT_EQ(e.message(), "رقم غير صحيح");
    EXPECT_EQ(e.statusCode(), 422);
    EXPECT_EQ(e.fieldError("phone"), "رقم غير صحيح");
    EXPECT_EQ(e.fieldError("email"), "بريد مستخدم");
    EXPECT_FALSE(e.fieldErrors().contains("name"));
}

// Both a refused connection and a reply that never arrives end in the no-connection message and
// carry no status code.
TEST_F(ApiClientTest, NoResponseGivesTheConnectionMessageWithoutStatus) {
    ApiClient refused(
        tokens, {QStringLiteral("http://127.0.0.1:%1/api").arg(ScriptedServer::closedPort())});
    ApiException e = failure(refused.get("/x"));
    EXPECT_EQ(e.message(), ApiException::kNoConnection);
    EXPECT_EQ(e.statusCode(), std::nullopt);

    // The scripted reply is held back longer than the `impatient` client's limits, so that request
    // gives up.
    server.respond({200, "{}", "application/json", 3000});
    ApiClient impatient(tokens, {server.url() + "/api", std::chrono::milliseconds(1000),
                                 std::chrono::milliseconds(200)});
    e = failure(impatient.get("/slow"));
    EXPECT_EQ(e.message(), ApiException::kNoConnection);
    EXPECT_EQ(e.statusCode(), std::nullopt);
}

TEST_F(ApiClientTest, RedirectsAreFollowed) {
    // The client follows the 302 to the "Location" path and returns the second reply's body.
    server.respondTo("GET", "/api/old", {302, "", "", 0, {{"Location", "/api/new"}}});
    server.respondTo("GET", "/api/new", {200, R"({"where":"new"})"});
    EXPECT_EQ(json::string(run(client().get("/old")), "where"), "new");
}

// Shows that non-ASCII field values and filenames survive, that binary file bytes reach the server
// exactly, and that a quote in a filename is percent-encoded.
TEST_F(ApiClientTest, MultipartCarriesFieldsAndNamedTypedFiles) {
    MultipartForm form;
    form.addField("title", "نتيجة الأشعة")
        .addFile("files[]", {"صدر.jpg", QByteArray("\xff\xd8jpeg", 6), "image/jpeg"})
        .addFile("files[]", {"report \"v2\".pdf", "%PDF-1.4", "application/pdf"});
    run(client().post("/upload", form));

    const RecordedRequest r = server.last();
    // `rfind` at position 0 checks only the prefix, because a boundary parameter follows the media
    // type.
    EXPECT_EQ(r.header("content-type").rfind("multipart/form-data", 0), 0u);
    std::vector<zuvo::test::RecordedPart> files, fields;
    for (const auto& p : r.parts) {
        (p.name == "files[]" ? files : fields).push_back(p);
    }
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "title");
    EXPECT_EQ(fields[0].content, "نتيجة الأشعة");
    EXPECT_TRUE(fields[0].filename.empty());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].filename, "صدر.jpg");
    EXPECT_EQ(files[0].contentType, "image/jpeg");
    EXPECT_EQ(files[0].content, std::string("\xff\xd8jpeg", 6));
    EXPECT_EQ(files[1].filename, "report %22v2%22.pdf") << "a quote cannot end the header";
    EXPECT_EQ(files[1].contentType, "application/pdf");
    EXPECT_EQ(files[1].content, "%PDF-1.4");
}

}  // namespace
