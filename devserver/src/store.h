#pragma once

#include <memory>
#include <string>

#include "db.h"

namespace zuvo::devserver {

// Opens the store, creating the schema; a store without data gets the demo data. The bool tells
// whether seeding happened now.
std::unique_ptr<Db> openStore(const std::string& path, bool* seeded = nullptr);

// The key of the signed attachment links, created with the store.
std::string linkKey(Db& db);

}  // namespace zuvo::devserver
