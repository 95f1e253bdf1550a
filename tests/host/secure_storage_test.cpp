// Secure storage: the same round trips for every store, then what the protected file keeps.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "secure_storage.h"
#include "support/async.h"

namespace zuvo::host {
namespace {

using test::run;

// The one key the tests write, shared with expectRoundTrips so that every test sees the same
// entry.
const QString kKey = "ojhg.yqqrv.cxqxkrqsu";

// A reversible stand-in for the system's data protection: a header and every byte flipped, so
// that a test can tell sealed bytes from plain ones.
ProtectedFileStorage::Protection flipProtection() {
    // "SEALED:" is 7 bytes, which is why unprotect drops mid(7). Inverting each byte twice gives
    // it back, so unprotect(protect(x)) equals x.
    return {
        [](const QByteArray& plain) {
            QByteArray sealed = "SEALED:";
            for (char c : plain) {
                sealed += char(~c);
            }
            return sealed;
        },
        [](const QByteArray& sealed) {
            // Bytes without the header make unprotect throw, just as data sealed for another user
            // would.
            if (!sealed.startsWith("SEALED:")) {
                throw runtime::PluginError("not sealed for this user");
            }
            QByteArray plain;
            for (char c : sealed.mid(7)) {
                plain += char(~c);
            }
            return plain;
        },
    };
}

// Runs one fixed sequence on any store and expects it to start empty. The second key checks that
// writing, overwriting and removing one entry leave the others alone, including non-ASCII text.
void expectRoundTrips(runtime::SecureStoragePlugin& store) {
    EXPECT_EQ(run(store.read(kKey)), std::nullopt);
    run(store.remove(kKey));  // removing what is not there is no failure

    run(store.write(kKey, "token-1"));
    run(store.write("other", "كلمة"));
    EXPECT_EQ(run(store.read(kKey)), "token-1");

    run(store.write(kKey, "token-2"));
    EXPECT_EQ(run(store.read(kKey)), "token-2");

    run(store.remove(kKey));
    EXPECT_EQ(run(store.read(kKey)), std::nullopt);
    EXPECT_EQ(run(store.read("other")), "كلمة");
}

TEST(SecureStorage, MemoryStoreRoundTripsAndSaysItIsNotPersistent) {
    MemorySecureStorage store;
    expectRoundTrips(store);
    EXPECT_FALSE(store.persistent());
}

class ProtectedFile : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // The zuvo/ folder does not exist at first, so the store has to create it when it writes.
    QString path() const { return dir.filePath("zuvo/secure_storage.dat"); }
    QByteArray fileBytes() const {
        QFile file(path());
        // A missing or unreadable file reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ProtectedFile, RoundTripsAndSurvivesARestart) {
    {
        // This store is destroyed before the second one opens the same file, so the second sees
        // only what reached the disk.
        ProtectedFileStorage store(path(), flipProtection());
        expectRoundTrips(store);
        run(store.write(kKey, "kept"));
    }
    ProtectedFileStorage again(path(), flipProtection());
    EXPECT_EQ(run(again.read(kKey)), "kept");
}

TEST_F(ProtectedFile, KeepsOneJsonObjectSealedAndNeverTheTokenInTheClear) {
    ProtectedFileStorage store(path(), flipProtection());
    run(store.write(kKey, "secret-token"));
    run(store.write("other", "x"));

    const QByteArray sealed = fileBytes();
    // The file must not hold the token in plain text. Once unsealed, it is one JSON object holding
    // every entry.
    EXPECT_FALSE(sealed.contains("secret-token"));
    const QJsonDocument document = QJsonDocument::fromJson(flipProtection().unprotect(sealed));
    ASSERT_TRUE(document.isObject());
    EXPECT_EQ(document.object(), QJsonObject({{kKey, "secret-token"}, {"other", "x"}}));

    // Removing an entry rewrites the whole sealed object without it.
    run(store.remove("other"));
    EXPECT_EQ(QJsonDocument::fromJson(flipProtection().unprotect(fileBytes())).object(),
              QJsonObject({{kKey, "secret-token"}}));
}

TEST_F(ProtectedFile, AFileThatCannotBeOpenedFailsReadsAndIsReplacedByTheNextWrite) {
    // Three ways a file can be unusable: unprotect refuses it, the unsealed text is not JSON, or
    // the JSON is an array rather than an object.
    const std::pair<const char*, QByteArray> damaged[] = {
        {"sealed for someone else", "garbage"},
        {"not JSON inside", flipProtection().protect("{\"half")},
        {"JSON but not an object", flipProtection().protect("[1,2]")},
    };
    for (const auto& [what, bytes] : damaged) {
        // The folder is created here because no store has written yet.
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        ProtectedFileStorage store(path(), flipProtection());
        // A bad file makes read throw, yet write still succeeds and replaces it, after which reads
        // work again.
        EXPECT_THROW(run(store.read(kKey)), runtime::PluginError) << what;
        run(store.write(kKey, "fresh"));
        EXPECT_EQ(run(store.read(kKey)), "fresh") << what;
    }
}

TEST_F(ProtectedFile, AFailedSealLeavesThePreviousFileWhole) {
    ProtectedFileStorage store(path(), flipProtection());
    run(store.write(kKey, "before"));
    const QByteArray before = fileBytes();

    auto failing = flipProtection();
    // This keeps the same unprotect but makes protect throw, so a write cannot seal its data.
    failing.protect = [](const QByteArray&) -> QByteArray {
        throw runtime::PluginError("cannot seal");
    };
    ProtectedFileStorage broken(path(), failing);
    EXPECT_THROW(run(broken.write(kKey, "after")), runtime::PluginError);
    // The failed write must leave the file byte for byte as it was, and the first store must still
    // read the old value.
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(run(store.read(kKey)), "before");
}

}  // namespace
}  // namespace zuvo::host
