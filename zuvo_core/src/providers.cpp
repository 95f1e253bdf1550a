/*
 * Defines three cells that chain the client stack together. A MemorySecureStore sits under a
 * TokenStorage keyed by TokenStorage::kDefaultKey, which in turn sits under an ApiClient. Each
 * cell obtains the one before it through ref.watch.
 */
#include "providers.h"

namespace zuvo {

const cells::Cell<std::shared_ptr<SecureStore>> secureStoreProvider(
    "secureStoreProvider", [](cells::Ref&) -> std::shared_ptr<SecureStore> {
        return std::make_shared<MemorySecureStore>();
    });

const cells::Cell<std::shared_ptr<TokenStorage>> tokenStorageProvider(
    "tokenStorageProvider", [](cells::Ref& ref) {
        return std::make_shared<TokenStorage>(QString::fromLatin1(TokenStorage::kDefaultKey),
                                              ref.watch(secureStoreProvider));
    });

const cells::Cell<std::shared_ptr<ApiClient>> apiClientProvider(
    "apiClientProvider",
    [](cells::Ref& ref) { return std::make_shared<ApiClient>(ref.watch(tokenStorageProvider)); });

}  // namespace zuvo
