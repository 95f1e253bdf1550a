/*
 * Tests TokenStorage over a SecureStore. After the first read, the token comes from a cache. Write
 * and clear update both the cache and the store. A missing key reads as nullopt. Any store
 * exception reaches the caller through each of read, write and clear.
 */
#include <gtest/gtest.h>

#include "api/token_storage.h"
#include "support/async.h"

using namespace zuvo;
using zuvo::test::run;

// Builds the optional the reads are compared against.
std::optional<QString> some(const char* text) {
    return QString::fromUtf8(text);
}

namespace {

TEST(TokenStorageTest, CacheFollowsWritesAndClears) {
    auto store = std::make_shared<MemorySecureStore>();
    run(store->write("key", "from-disk"));
    TokenStorage tokens("key", store);

    EXPECT_EQ(run(tokens.read()), some("from-disk"));
    EXPECT_EQ(run(tokens.read()), some("from-disk"));
    // The reads counter counts calls that reach the underlying store, so it proves the cache
    // answered the second read.
    EXPECT_EQ(store->reads, 1) << "the second read comes from the cache";

    run(tokens.clear());
    EXPECT_EQ(run(tokens.read()), std::nullopt);
    EXPECT_EQ(run(store->read("key")), std::nullopt);

    run(tokens.write("fresh"));
    const int readsBefore = store->reads;
    EXPECT_EQ(run(tokens.read()), some("fresh"));
    EXPECT_EQ(store->reads, readsBefore) << "a written token is read without storage";
    EXPECT_EQ(run(store->read("key")), some("fresh"));

    // A key that was never written reads as nullopt on both reads.
    TokenStorage empty("other", store);
    EXPECT_EQ(run(empty.read()), std::nullopt);
    EXPECT_EQ(run(empty.read()), std::nullopt);
}

// Each body throws before its co_return. The co_return makes every method a coroutine, so the
// error is raised inside the task and seen when run awaits it.
class BrokenStore final : public SecureStore {
  public:
    QCoro::Task<std::optional<QString>> read(QString) override {
        throw SecureStoreError("locked");
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override {
        throw SecureStoreError("locked");
        co_return;
    }
    QCoro::Task<void> remove(QString) override {
        throw SecureStoreError("locked");
        co_return;
    }
};

TEST(TokenStorageTest, StorageFailuresReachTheCaller) {
    TokenStorage tokens("key", std::make_shared<BrokenStore>());
    EXPECT_THROW(run(tokens.read()), SecureStoreError);
    EXPECT_THROW(run(tokens.write("t")), SecureStoreError);
    EXPECT_THROW(run(tokens.clear()), SecureStoreError);
}

}  // namespace
