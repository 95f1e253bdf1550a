#pragma once

// The application's global cells: made once, kept for the whole run.

#include <memory>

#include "api/api_client.h"
#include "api/secure_store.h"
#include "api/token_storage.h"
#include "cells/scope.h"

namespace zuvo {

// The secure store the token lives in. Memory for the run until the program replaces it with the
// operating system's store.
extern const cells::Cell<std::shared_ptr<SecureStore>> secureStoreProvider;
// TokenStorage under "zuvo.token.app"; the program replaces it at start-up with its own key.
extern const cells::Cell<std::shared_ptr<TokenStorage>> tokenStorageProvider;
extern const cells::Cell<std::shared_ptr<ApiClient>> apiClientProvider;

}  // namespace zuvo
