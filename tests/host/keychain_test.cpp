// The desktop's Secret Service through QtKeychain. Run by with_secret_service.sh, which starts a
// private keyring when it can and then sets ZUVO_EXPECT_SECRET_SERVICE; without one the store
// must fall back to memory for the run.

#include <gtest/gtest.h>

#include <QUuid>
#include <iostream>

#include "secure_storage.h"
#include "support/async.h"

namespace zuvo::host {
namespace {

using test::run;

TEST(KeychainStorage, RoundTripsInTheSecretServiceOrFallsBackToMemory) {
    const bool expectService = qEnvironmentVariableIsSet("ZUVO_EXPECT_SECRET_SERVICE");
    const QString service = "zuvo_radiology_test_" + QUuid::createUuid().toString(QUuid::Id128);
    const QString key = "ojhg.yqqrv.cxqxkrqsu";

    if (!expectService) {
        std::cout << "[ INFO     ] no Secret Service here: the in-memory fallback is checked\n";
    }
    KeychainSecureStorage store(service);
    EXPECT_EQ(run(store.read(key)), std::nullopt);
    EXPECT_EQ(store.persistent(), expectService);

    run(store.write(key, "token-1"));
    EXPECT_EQ(run(store.read(key)), "token-1");
    run(store.write(key, "token-2"));

    KeychainSecureStorage afterRestart(service);
    EXPECT_EQ(run(afterRestart.read(key)),
              expectService ? std::optional<QString>("token-2") : std::nullopt);

    run(store.remove(key));
    run(store.remove(key));
    EXPECT_EQ(run(store.read(key)), std::nullopt);
    if (expectService) {
        EXPECT_EQ(run(afterRestart.read(key)), std::nullopt);
    }
}

}  // namespace
}  // namespace zuvo::host
