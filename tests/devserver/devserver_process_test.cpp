/*
 * Starts the devserver binary as a separate process to check its command line, its list of demo
 * accounts and what survives a kill. runToEnd runs the binary to its end and returns the exit code
 * and standard output. The other tests start a server through the DevServer fixture and talk to it
 * over loopback with the Http client. The durability test needs its steps in order: the writers
 * run, the server is killed, the writers are stopped and joined, and the database file is read
 * directly before the server is restarted.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <atomic>
#include <mutex>
#include <thread>

#include "db.h"
#include "http_client.h"
#include "support/devserver_fixture.h"

namespace json = boost::json;

namespace {

// Waits at most 30 seconds for the process to end and reports no failure of its own. Only standard
// output is returned; standard error is dropped.
QString runToEnd(const QStringList& args, int* exitCode) {
    QProcess process;
    process.start(QStringLiteral(ZUVO_DEVSERVER_BIN), args);
    process.waitForFinished(30000);
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DevServerCommandLine, RefusesANonLoopbackAddressUnlessAllowed) {
    // The first host is a wildcard and the second a private-network address. The last is a name
    // that only begins like a loopback address, so a test on the text's start would not refuse it.
    for (const char* host : {"0.0.0.0", "192.168.1.10", "127.example.com"}) {
        int code = 0;
        // With a database path that cannot exist, the test passes only if the run ends with the
        // refusal's code 2.
        runToEnd({"--host", host, "--port", "0", "--db", "/nonexistent/x.sqlite"}, &code);
        EXPECT_EQ(code, 2) << host;
    }
}

// Every listed account must sign in with the password the list gives: the list is what the
// docs and the start-up banner show to people.
TEST(DevServerCommandLine, EveryListedDemoAccountSignsIn) {
    int code = -1;
    const QString out = runToEnd({"--list-demo-accounts"}, &code);
    ASSERT_EQ(code, 0);
    // Each non-empty output line is one account as a JSON object, and at least 12 lines are
    // required.
    const auto lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 12);

    DevServer server;
    ASSERT_TRUE(server.start());
    Http http(server.port());
    std::set<std::string> roles;
    for (const auto& line : lines) {
        // as_object throws for a line that is not a JSON object, which fails the test.
        const auto account = json::parse(line.toStdString()).as_object();
        for (const char* key : {"role", "email", "password", "facility"}) {
            ASSERT_TRUE(account.contains(key)) << key;
        }
        const std::string email(account.at("email").as_string());
        // The password is sent as the JSON value taken from the list, unchanged.
        auto a = http.post("/auth/login", {{"email", email}, {"password", account.at("password")}});
        EXPECT_EQ(a.status, 200) << email;
        roles.insert(std::string(account.at("role").as_string()));
    }
    // Each of these six roles has to appear among the listed accounts.
    for (const char* role :
         {"owner", "manager", "receptionist", "cashier", "technician", "doctor"}) {
        EXPECT_TRUE(roles.count(role)) << role;
    }
}

// Registrations run while the process is killed; afterwards every answered one is there in full
// and no half-written one is.
TEST(DevServerDurability, DataIsWholeAfterAKillMidWrite) {
    DevServer server;
    ASSERT_TRUE(server.start());

    // acknowledged is shared by both writer threads and guarded by mutex. running is atomic
    // because the main thread clears it while the writers read it.
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<bool> running = true;
    auto writer = [&](int id) {
        Http http(server.port());
        for (int n = 0; running; ++n) {
            // The email is unique for each writer and iteration: writer 2 on its fourth pass uses
            // w2-3 before the domain. This lets each acknowledged registration be found later by
            // its owner's email.
            const std::string email =
                "w" + std::to_string(id) + "-" + std::to_string(n) + "@example.test";
            httplib::MultipartFormDataItems items = {
                {"type", "radiology", "", ""},
                {"name_ar", "مركز", "", ""},
                {"phone", "0223456789", "", ""},
                {"city", "القاهرة", "", ""},
                {"area", "المعادي", "", ""},
                {"address", "شارع 9", "", ""},
                {"license_number", "R-1", "", ""},
                {"owner_name", "مالك", "", ""},
                {"owner_phone", "01012345678", "", ""},
                {"owner_email", email, "", ""},
                {"password", "owner-pass-1", "", ""},
                {"password_confirmation", "owner-pass-1", "", ""},
                {"documents[]", std::string(256 * 1024, 'd'), "scan.png", "image/png"},
            };
            // Only a 201 counts as acknowledged. Requests that fail once the server is gone are
            // not recorded.
            if (http.postForm("/provider-registrations", items).status == 201) {
                std::lock_guard lock(mutex);
                acknowledged.push_back(email);
            }
        }
    };
    std::thread a(writer, 1), b(writer, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The server is killed before running is cleared, so both writers are still sending when it
    // dies. Their later requests fail until the loops see running turn false.
    server.kill();
    running = false;
    a.join();
    b.join();
    ASSERT_FALSE(acknowledged.empty());

    {
        // The file is opened directly, with no server, to see exactly what the kill left on disk.
        zuvo::devserver::Db db(server.dbPath().toStdString());
        auto check = db.query("PRAGMA integrity_check");
        ASSERT_TRUE(check.step());
        EXPECT_EQ(check.text(0), "ok");
        for (const auto& email : acknowledged) {
            auto q = db.query(
                "SELECT COUNT(*) FROM users u JOIN memberships m ON m.user_id = u.id "
                "JOIN attachments a ON a.provider_id = m.provider_id WHERE u.email = ?",
                email);
            ASSERT_TRUE(q.step());
            // Each acknowledged email must give exactly one row: its user, membership and
            // attachment joined together.
            EXPECT_EQ(q.integer(0), 1) << email;
        }
        // A registration is a provider, its owner and its document together, or nothing.
        auto partial = db.query(
            "SELECT COUNT(*) FROM providers p WHERE p.name_ar = 'مركز' AND ("
            "(SELECT COUNT(*) FROM memberships m WHERE m.provider_id = p.id) != 1 OR "
            "(SELECT COUNT(*) FROM attachments a WHERE a.provider_id = p.id) != 1)");
        // This counts providers from these registrations that lack exactly one membership or
        // exactly one attachment. Any such provider is a half-written registration.
        ASSERT_TRUE(partial.step());
        EXPECT_EQ(partial.integer(0), 0);
    }

    // After the restart, both the last acknowledged owner and an account that existed before must
    // still sign in.
    ASSERT_TRUE(server.restart());
    Http http(server.port());
    EXPECT_FALSE(http.login(acknowledged.back(), "owner-pass-1").empty());
    EXPECT_FALSE(http.login("owner@alnour.test", "owner-1234").empty());
}

}  // namespace
