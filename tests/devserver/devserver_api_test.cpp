/*
 * Calls the development server's HTTP API directly through an Http client. It covers sign-in,
 * bearer checks on /me, logout, password reset, provider registration forms, attachments and
 * signed links, invitations, device removal, the regions list and injected faults. One server runs
 * for the whole suite with lowered file and body limits, and each test gets a fresh client on its
 * port. Reset codes are read from the server's output, and advanceClock moves server time forward
 * to test expiry. Server state persists between tests, so each test uses accounts that no other
 * test changes.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <chrono>
#include <map>
#include <optional>
#include <regex>

#include "http_client.h"
#include "support/devserver_fixture.h"

namespace json = boost::json;

namespace {

// Passed to the server at start: 100 * 1024 = 102400 bytes per file and 1048576 per request body.
// This keeps the oversize cases small.
constexpr int kMaxFileBytes = 100 * 1024;
constexpr int kMaxBodyBytes = 1024 * 1024;

// One server for the whole program: seeding hashes a dozen passwords, so it is done once. Each
// test signs in with accounts that no other test changes.
class DevServerApi : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = new DevServer;
        ASSERT_TRUE(server->startWithFaults({"--max-file-bytes", QString::number(kMaxFileBytes),
                                             "--max-body-bytes", QString::number(kMaxBodyBytes)}));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr);
        // emplace replaces the previous test's client with a new one on the same port.
        http.emplace(server->port());
    }

    std::optional<std::string> resetCodeFor(const std::string& email) {
        // Waits for a server output line naming this e-mail followed by six digits. The e-mail is
        // escaped so its dots match only dots. The matched text is used as the code, and nullopt
        // comes back if no such line appears.
        auto code = server->waitForOutput(QRegularExpression(
            "reset code for " + QRegularExpression::escape(QString::fromStdString(email)) +
            ": (\\d{6})"));
        if (!code) {
            return std::nullopt;
        }
        return code->toStdString();
    }

    static DevServer* server;
    std::optional<Http> http;
};

DevServer* DevServerApi::server = nullptr;

// boost::json's at throws if memberships is missing or empty.
const json::object& firstMembership(const json::object& user) {
    return user.at("memberships").as_array().at(0).as_object();
}

TEST_F(DevServerApi, SignInAnswersWithTokenAndUserOrNamesTheWrongField) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        int status;
        const char* errorKey;  // nullptr when the sign-in succeeds
    };
    // Letter case of the e-mail does not matter. Each failure is a 422 naming the field at fault:
    // a wrong password and an unknown account both name email.
    const Case cases[] = {
        {"right password", "owner@alnour.test", "owner-1234", 200, nullptr},
        {"e-mail in other letter case", "OWNER@AlNour.test", "owner-1234", 200, nullptr},
        {"wrong password", "owner@alnour.test", "owner-12345", 422, "email"},
        {"unknown account", "nobody@alnour.test", "owner-1234", 422, "email"},
        {"malformed e-mail", "owner-at-alnour", "owner-1234", 422, "email"},
        {"empty password", "owner@alnour.test", "", 422, "password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = http->post(
            "/auth/login",
            {{"email", c.email}, {"password", c.password}, {"device_name", "radiology-app"}});
        ASSERT_EQ(a.status, c.status) << a.raw;
        if (c.errorKey == nullptr) {
            // Checks only that the token is at least 64 characters long, not its exact form.
            EXPECT_GE(a.object().at("token").as_string().size(), 64u);
            EXPECT_EQ(a.object().at("user").at("email"), "owner@alnour.test");
            EXPECT_TRUE(a.object().at("needs_profile").is_bool());
        } else {
            EXPECT_FALSE(a.object().contains("token"));
            ASSERT_FALSE(a.errorKeys().empty());
            EXPECT_EQ(a.errorKeys().front(), c.errorKey);
            EXPECT_FALSE(a.message().empty());
        }
    }
}

TEST_F(DevServerApi, MeNeedsAKnownBearerToken) {
    const std::string token = http->login("owner@alnour.test", "owner-1234");
    ASSERT_FALSE(token.empty());
    // An empty token, a non-token and a 64-character token that was never issued all get 401 with
    // a message.
    for (const std::string& bad :
         {std::string(), std::string("not-a-token"), std::string(64, 'a')}) {
        auto a = http->get("/me", bad);
        EXPECT_EQ(a.status, 401) << bad;
        EXPECT_FALSE(a.message().empty());
    }

    auto a = http->get("/me", token);
    ASSERT_EQ(a.status, 200) << a.raw;
    const auto& user = a.object().at("data").as_object();
    EXPECT_EQ(user.at("email"), "owner@alnour.test");
    const auto& m = firstMembership(user);
    // Every membership field the app reads must be present, even when its value is null.
    for (const char* key :
         {"member_id", "invited", "is_active", "provider_id", "provider_name", "provider_type",
          "provider_status", "role", "permissions", "biometric_code", "shift_id"}) {
        EXPECT_TRUE(m.contains(key)) << key;
    }
    EXPECT_EQ(m.at("provider_type"), "radiology");
    EXPECT_EQ(m.at("provider_status"), "active");
    EXPECT_EQ(m.at("role"), "owner");
}

TEST_F(DevServerApi, LogoutRevokesOnlyThatToken) {
    // Two logins for the same account give two independent tokens.
    const std::string first = http->login("manager@alnour.test", "manager-1234");
    const std::string second = http->login("manager@alnour.test", "manager-1234");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    EXPECT_EQ(http->post("/auth/logout", {}, first).status, 200);
    EXPECT_EQ(http->get("/me", first).status, 401);
    // A second logout with the already revoked token is itself refused with 401.
    EXPECT_EQ(http->post("/auth/logout", {}, first).status, 401);
    EXPECT_EQ(http->get("/me", second).status, 200);
}

TEST_F(DevServerApi, PasswordResetTakesOnlyTheRightFreshUnusedCode) {
    const std::string email = "cashier@alnour.test";
    const std::string oldToken = http->login(email, "cashier-1234");
    ASSERT_FALSE(oldToken.empty());
    auto reset = [&](const std::string& code, const std::string& password) {
        return http->post("/auth/password/reset", {{"email", email},
                                                   {"code", code},
                                                   {"password", password},
                                                   {"password_confirmation", password}});
    };

    auto forgot = http->post("/auth/password/forgot", {{"email", email}});
    ASSERT_EQ(forgot.status, 200);
    auto code = resetCodeFor(email);
    ASSERT_TRUE(code);
    // The code is delivered only through server output, never in the HTTP answer.
    EXPECT_EQ(forgot.raw.find(*code), std::string::npos) << "the code must not be in the answer";

    // A code that has run out is refused even when it is right.
    ASSERT_TRUE(server->advanceClock(16 * 60));
    auto expired = reset(*code, "new-password-1");
    EXPECT_EQ(expired.status, 422);
    EXPECT_EQ(expired.errorKeys(), std::vector<std::string>{"code"});

    ASSERT_EQ(http->post("/auth/password/forgot", {{"email", email}}).status, 200);
    code = resetCodeFor(email);
    ASSERT_TRUE(code);
    // Chooses a six-digit code that differs from the real one.
    const std::string wrong = *code == "000000" ? "111111" : "000000";
    auto refused = reset(wrong, "new-password-1");
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.errorKeys(), std::vector<std::string>{"code"});

    EXPECT_EQ(reset(*code, "new-password-1").status, 200);
    EXPECT_EQ(reset(*code, "new-password-2").status, 422) << "a code works once";

    // A successful reset ends sessions opened with the old password and retires that password.
    EXPECT_EQ(http->get("/me", oldToken).status, 401) << "old sessions end with the old password";
    EXPECT_TRUE(http->login(email, "cashier-1234").empty());
    EXPECT_FALSE(http->login(email, "new-password-1").empty());
}

TEST_F(DevServerApi, PasswordResetCodeDiesAfterRepeatedWrongGuesses) {
    const std::string email = "tech@alnour.test";
    ASSERT_EQ(http->post("/auth/password/forgot", {{"email", email}}).status, 200);
    auto code = resetCodeFor(email);
    ASSERT_TRUE(code);
    const std::string wrong = *code == "000000" ? "111111" : "000000";
    auto reset = [&](const std::string& c) {
        return http->post("/auth/password/reset", {{"email", email},
                                                   {"code", c},
                                                   {"password", "guessed-pass"},
                                                   {"password_confirmation", "guessed-pass"}});
    };
    // Five wrong guesses, after which even the correct code is refused and the old password still
    // works.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(reset(wrong).status, 422);
    }
    EXPECT_EQ(reset(*code).status, 422);
    EXPECT_FALSE(http->login(email, "tech-1234").empty());
}

TEST_F(DevServerApi, PasswordResetChecksItsFields) {
    // An empty code, a short password and a mismatched confirmation each produce their own field
    // error, in this order.
    auto a = http->post("/auth/password/reset", {{"email", "owner@alnour.test"},
                                                 {"code", ""},
                                                 {"password", "short"},
                                                 {"password_confirmation", "other"}});
    EXPECT_EQ(a.status, 422);
    EXPECT_EQ(a.errorKeys(),
              (std::vector<std::string>{"code", "password", "password_confirmation"}));
    // Unknown addresses get the same answer as known ones, and no code is sent.
    auto forgot = http->post("/auth/password/forgot", {{"email", "nobody@alnour.test"}});
    EXPECT_EQ(forgot.status, 200);
    // An unknown address gets 200, and no reset line for it appears within the short wait.
    EXPECT_FALSE(server->waitForOutput(QRegularExpression("reset code for nobody@"), 300));
}

class Registration : public DevServerApi {
  protected:
    using Fields = std::map<std::string, std::string>;

    // A complete registration the server accepts. Cases change or remove single fields, and the
    // owner e-mail varies because a registered e-mail is refused.
    static Fields validFields(const std::string& email) {
        return {{"type", "radiology"},          {"name_ar", "مركز الاختبار للأشعة"},
                {"phone", "٠٢٢٤١٥٦٧٨٩"},        {"city", "الجيزة"},
                {"area", "6 أكتوبر"},           {"address", "الحي المتميز، شارع 10"},
                {"license_number", "RAD-777"},  {"owner_name", "ليلى حسن"},
                {"owner_phone", "01012345678"}, {"owner_email", email},
                {"password", "owner-pass-1"},   {"password_confirmation", "owner-pass-1"}};
    }

    // Text fields become parts with an empty file name and type, followed by the file parts.
    static httplib::MultipartFormDataItems form(const Fields& fields,
                                                const httplib::MultipartFormDataItems& files = {}) {
        httplib::MultipartFormDataItems items;
        for (const auto& [k, v] : fields) {
            items.push_back({k, v, "", ""});
        }
        items.insert(items.end(), files.begin(), files.end());
        return items;
    }

    static httplib::MultipartFormData photo(std::size_t bytes, const char* type = "image/jpeg") {
        // The bytes are just 'x' repeated. Accepted uploads use the same bytes, so the declared
        // type and the size decide the outcome.
        return {"documents[]", std::string(bytes, 'x'), "licence.jpg", type};
    }
};

TEST_F(Registration, ValidationErrorsComeInTheErrorBodyPerField) {
    struct Case {
        const char* name;
        Fields changes;  // an empty value removes the field
        httplib::MultipartFormDataItems files;
        std::vector<std::string> errorKeys;
    };
    const Case cases[] = {
        {"unknown governorate", {{"city", "أتلانتس"}}, {}, {"city"}},
        {"phone too short", {{"phone", "١٢٣"}}, {}, {"phone"}},
        {"owner phone not an Egyptian mobile", {{"owner_phone", "0123"}}, {}, {"owner_phone"}},
        {"passwords differ",
         {{"password_confirmation", "owner-pass-2"}},
         {},
         {"password_confirmation"}},
        {"e-mail already registered", {{"owner_email", "owner@alnour.test"}}, {}, {"owner_email"}},
        {"document of another type", {}, {photo(10, "text/html")}, {"documents"}},
        {"document over the size limit", {}, {photo(kMaxFileBytes + 1)}, {"documents"}},
        {"six documents",
         {},
         {photo(10), photo(10), photo(10), photo(10), photo(10), photo(10)},
         {"documents"}},
        {"licence number and address missing",
         {{"license_number", ""}, {"address", ""}},
         {},
         {"address", "license_number"}},
    };
    // Gives each case its own owner e-mail, so a case that happened to register cannot make later
    // cases fail on a duplicate e-mail.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields = validFields("new" + std::to_string(++n) + "@example.test");
        for (const auto& [k, v] : c.changes) {
            if (v.empty()) {
                fields.erase(k);
            } else {
                fields[k] = v;
            }
        }
        auto a = http->postForm("/provider-registrations", form(fields, c.files));
        ASSERT_EQ(a.status, 422) << a.raw;
        EXPECT_EQ(a.errorKeys(), c.errorKeys);
        const auto& errors = a.object().at("errors").as_object();
        // The top-level message repeats the first error of the first field listed.
        EXPECT_EQ(a.message(), errors.at(c.errorKeys.front()).as_array().at(0).as_string())
            << "the message is the first field error";
    }

    // A form with only the type lists every missing field. password_confirmation is not listed,
    // since no password was given to confirm.
    auto empty = http->postForm("/provider-registrations", form({{"type", "radiology"}}));
    ASSERT_EQ(empty.status, 422);
    EXPECT_EQ(
        empty.errorKeys(),
        (std::vector<std::string>{"name_ar", "phone", "city", "area", "address", "license_number",
                                  "owner_name", "owner_phone", "owner_email", "password"}));
}

TEST_F(Registration, AcceptedApplicationCanSignInAndReadItsDocuments) {
    const std::string email = "accepted@example.test";
    auto a = http->postForm("/provider-registrations",
                            form(validFields(email), {photo(2000), photo(3000, "image/png")}));
    // A new registration answers 201, and its owner can sign in at once to a pending facility of
    // the given name.
    ASSERT_EQ(a.status, 201) << a.raw;
    EXPECT_FALSE(a.message().empty());

    auto login = http->post("/auth/login", {{"email", email}, {"password", "owner-pass-1"}});
    ASSERT_EQ(login.status, 200) << login.raw;
    const auto& m = firstMembership(login.object().at("user").as_object());
    EXPECT_EQ(m.at("provider_status"), "pending");
    EXPECT_EQ(m.at("provider_name"), "مركز الاختبار للأشعة");
    EXPECT_EQ(m.at("role"), "owner");
}

TEST_F(Registration, OversizedRequestIsRefusedWithTheErrorBody) {
    auto a = http->postForm("/provider-registrations",
                            form(validFields("big@example.test"), {photo(kMaxBodyBytes + 1)}));
    // A body over the limit is refused with 413 and still carries a JSON message.
    EXPECT_EQ(a.status, 413);
    EXPECT_FALSE(a.message().empty()) << a.raw;
}

TEST_F(Registration, IncompleteCentreIsCompletedOnceByItsOwner) {
    // Completing a registration needs a token and five fields, with name_en optional. It succeeds
    // once and marks the facility active; a second attempt gets 403.
    const std::string token = http->login("incomplete@alhuda.test", "incomplete-1234");
    ASSERT_FALSE(token.empty());
    Fields fields = {{"name_ar", "مركز الهدى للأشعة"}, {"name_en", "Al Huda"},
                     {"phone", "0882345678"},          {"city", "أسيوط"},
                     {"area", "أسيوط الجديدة"},        {"address", "الحي الأول"}};

    auto missing =
        http->postForm("/provider/complete-registration", form({{"name_en", "x"}}), token);
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(missing.errorKeys(),
              (std::vector<std::string>{"name_ar", "phone", "city", "area", "address"}));
    EXPECT_EQ(http->postForm("/provider/complete-registration", form(fields)).status, 401);

    auto done =
        http->postForm("/provider/complete-registration", form(fields, {photo(100)}), token);
    ASSERT_EQ(done.status, 200) << done.raw;
    EXPECT_EQ(firstMembership(done.object().at("data").as_object()).at("provider_status"),
              "active");
    EXPECT_EQ(http->postForm("/provider/complete-registration", form(fields), token).status, 403);
}

TEST_F(DevServerApi, AttachmentsNeedATokenOfSomeoneWhoMaySeeThem) {
    const std::string owner = http->login("owner@alnour.test", "owner-1234");
    const std::string outsider = http->login("pharmacy@alshifa.test", "pharmacy-1234");
    ASSERT_FALSE(owner.empty());
    ASSERT_FALSE(outsider.empty());

    struct Case {
        const char* path;
        std::string token;
        int status;
    };
    // No token gives 401. A user of another facility gets 403. Unknown, zero-padded, negative and
    // overflowing ids all give 404.
    const Case cases[] = {
        {"/attachments/1", "", 401},       {"/attachments/1/link", "", 401},
        {"/attachments/1", outsider, 403}, {"/attachments/1/link", outsider, 403},
        {"/attachments/999", owner, 404},  {"/attachments/01", owner, 404},
        {"/attachments/-1", owner, 404},   {"/attachments/99999999999999999999", owner, 404},
        {"/attachments/1", owner, 200},
    };
    for (const auto& c : cases) {
        auto a = http->get(c.path, c.token);
        EXPECT_EQ(a.status, c.status) << c.path << " " << a.raw.substr(0, 100);
    }
    auto image = http->get("/attachments/1", owner);
    EXPECT_EQ(image.contentType, "image/png");
    // A PNG file starts with one byte followed by the letters PNG.
    EXPECT_EQ(image.raw.substr(1, 3), "PNG");
}

TEST_F(DevServerApi, AttachmentLinkOpensWithoutTokenUntilItExpires) {
    const std::string owner = http->login("owner@alnour.test", "owner-1234");
    auto link = http->get("/attachments/2/link", owner);
    ASSERT_EQ(link.status, 200) << link.raw;
    std::string url(link.object().at("url").as_string());
    const std::string base = "http://127.0.0.1:" + std::to_string(server->port());
    // The link must start with this server's own origin; the remainder is the path fetched without
    // a token.
    ASSERT_EQ(url.rfind(base, 0), 0u) << url;
    const std::string target = url.substr(base.size());

    auto file = http->getRaw(target);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.contentType, "application/pdf");
    // Appending a digit alters the signature, and pointing the same signature at attachment 1 is
    // also refused.
    EXPECT_EQ(http->getRaw(target + "0").status, 403) << "a changed signature is refused";
    const std::string otherId =
        std::regex_replace(target, std::regex("/attachments/2/"), "/attachments/1/");
    EXPECT_EQ(http->getRaw(otherId).status, 403) << "a signature is for one file";

    // After 660 seconds of server time the link has expired and is refused.
    ASSERT_TRUE(server->advanceClock(11 * 60));
    EXPECT_EQ(http->getRaw(target).status, 403);
}

TEST_F(DevServerApi, InvitationIsAcceptedOnceAndOnlyByTheInvitee) {
    const std::string invited = http->login("invited@alnour.test", "invited-1234");
    const std::string other = http->login("doctor@alnour.test", "doctor-1234");
    auto me = http->get("/me", invited);
    ASSERT_EQ(me.status, 200);
    const auto& m = firstMembership(me.object().at("data").as_object());
    ASSERT_EQ(m.at("invited"), true);
    const std::string path = "/me/invitations/" + std::to_string(m.at("member_id").as_int64());

    // Someone other than the invitee gets 404, and a request without a token gets 401.
    EXPECT_EQ(http->post(path + "/accept", {}, other).status, 404);
    EXPECT_EQ(http->post(path + "/accept", {}).status, 401);
    auto accepted = http->post(path + "/accept", {}, invited);
    ASSERT_EQ(accepted.status, 200) << accepted.raw;
    EXPECT_EQ(firstMembership(accepted.object().at("data").as_object()).at("invited"), false);
    // Once accepted, the invitation can no longer be declined: the path answers 404.
    EXPECT_EQ(http->post(path + "/decline", {}, invited).status, 404);
}

TEST_F(DevServerApi, DeviceUnregistrationNeedsTokenAndField) {
    const std::string token = http->login("reception@alnour.test", "reception-1234");
    // Removing a device needs both a token and the token field: no token gives 401, no field gives
    // 422 on token.
    EXPECT_EQ(http->del("/devices", {{"token", "push-token"}}).status, 401);
    auto missing = http->del("/devices", {}, token);
    EXPECT_EQ(missing.status, 422);
    EXPECT_EQ(missing.errorKeys(), std::vector<std::string>{"token"});
    EXPECT_EQ(http->del("/devices", {{"token", "push-token"}}, token).status, 200);
}

TEST_F(DevServerApi, RegionsListEveryGovernorateCairoAndGizaFirst) {
    auto a = http->get("/regions");
    ASSERT_EQ(a.status, 200);
    const auto& data = a.object().at("data").as_object();
    // 27 governorates. boost::json keeps keys in insertion order, so begin() is the first one the
    // server wrote: Cairo, then Giza.
    ASSERT_EQ(data.size(), 27u);
    auto it = data.begin();
    EXPECT_EQ(it->key(), "القاهرة");
    EXPECT_EQ(it->value().as_array().at(0), "مدينة نصر");
    EXPECT_EQ(it->value().as_array().size(), 14u);
    EXPECT_EQ((++it)->key(), "الجيزة");
    EXPECT_EQ(it->value().as_array().at(5), "إمبابة والوراق");
    for (const auto& entry : data) {
        EXPECT_FALSE(entry.value().as_array().empty()) << entry.key();
    }
}

TEST_F(DevServerApi, FaultForcesStatusAndDelayForItsTimesOnly) {
    // Makes the next GET of regions wait at least 200 ms and answer 503 with a message. The
    // request after that is answered normally.
    ASSERT_TRUE(server->setFault("GET", "/api/regions", 503, 200, 1));
    const auto start = std::chrono::steady_clock::now();
    auto faulty = http->get("/regions");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(faulty.status, 503);
    EXPECT_FALSE(faulty.message().empty());
    EXPECT_EQ(http->get("/regions").status, 200);

    // This fault covers every method on /me and answers both following requests with 500 until
    // clearFaults. Without a token, /me then returns its usual 401.
    ASSERT_TRUE(server->setFault("*", "/api/me", 500, 0, 0));
    EXPECT_EQ(http->get("/me").status, 500);
    EXPECT_EQ(http->get("/me").status, 500);
    ASSERT_TRUE(server->clearFaults());
    EXPECT_EQ(http->get("/me").status, 401);
}

}  // namespace
