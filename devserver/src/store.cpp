/*
 * Defines the store's schema and opens the store. Every table is created if missing, and a store
 * with no seeded marker in settings is then filled with demo data. linkKey reads the per-store
 * secret that seeding writes, so it succeeds only on a store that has been seeded.
 */
#include "store.h"

#include "crypto.h"
#include "seed.h"

namespace zuvo::devserver {

namespace {

// IF NOT EXISTS lets this run on every open, but an existing table keeps its old columns, so
// editing a definition here does not change a store created earlier. users.email is unique
// ignoring case. memberships allow one row per user and provider pair. orders allow one client_ref
// per provider, and rows whose client_ref is NULL do not clash with each other.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    password_hash TEXT NOT NULL,
    email_verified INTEGER NOT NULL DEFAULT 1,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS providers (
    id INTEGER PRIMARY KEY,
    type TEXT NOT NULL,
    status TEXT NOT NULL,
    name_ar TEXT NOT NULL,
    name_en TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    area TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    license_number TEXT NOT NULL DEFAULT '',
    rejection_reason TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS memberships (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    provider_id INTEGER NOT NULL REFERENCES providers(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    permissions TEXT NOT NULL DEFAULT '[]',
    invited INTEGER NOT NULL DEFAULT 0,
    is_active INTEGER NOT NULL DEFAULT 1,
    biometric_code TEXT NOT NULL DEFAULT '',
    shift_id INTEGER,
    created_at INTEGER NOT NULL,
    UNIQUE (user_id, provider_id)
);
CREATE TABLE IF NOT EXISTS tokens (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL UNIQUE,
    device_name TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    revoked_at INTEGER
);
CREATE TABLE IF NOT EXISTS reset_codes (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    code_hash TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 0,
    used_at INTEGER,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
    id INTEGER PRIMARY KEY,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    token_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    UNIQUE (user_id, token_hash)
);
CREATE TABLE IF NOT EXISTS attachments (
    id INTEGER PRIMARY KEY,
    provider_id INTEGER REFERENCES providers(id) ON DELETE CASCADE,
    uploaded_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    purpose TEXT NOT NULL,
    file_name TEXT NOT NULL,
    content_type TEXT NOT NULL,
    size INTEGER NOT NULL,
    data BLOB NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS patients (
    id INTEGER PRIMARY KEY,
    holder_id INTEGER REFERENCES patients(id) ON DELETE CASCADE,
    relation TEXT NOT NULL DEFAULT 'self',
    name TEXT NOT NULL,
    gender TEXT,
    birth_date TEXT,
    phone TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL
);
-- Marketplace orders (source 'app') and walk-in visits of the desk (source 'desk') share this
-- table; money columns are pounds. Times are Unix seconds.
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY,
    provider_id INTEGER NOT NULL REFERENCES providers(id) ON DELETE CASCADE,
    code TEXT NOT NULL UNIQUE,
    type TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT 'app',
    status TEXT NOT NULL,
    fulfilment TEXT NOT NULL,
    patient_id INTEGER REFERENCES patients(id) ON DELETE SET NULL,
    contact_phone TEXT,
    address TEXT,
    contract TEXT,
    prescription TEXT,
    notes TEXT,
    referred_by TEXT,
    client_ref TEXT,
    provider_note TEXT,
    rejection_reason TEXT,
    cancelled_by TEXT,
    courier_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    delivery_fee REAL NOT NULL DEFAULT 0,
    discount REAL NOT NULL DEFAULT 0,
    company_share REAL NOT NULL DEFAULT 0,
    total REAL,
    paid_amount REAL NOT NULL DEFAULT 0,
    pending_amount REAL NOT NULL DEFAULT 0,
    refunded_amount REAL NOT NULL DEFAULT 0,
    commission REAL NOT NULL DEFAULT 0,
    commission_settled_at INTEGER,
    created_at INTEGER NOT NULL,
    respond_by INTEGER,
    quoted_at INTEGER,
    quote_expires_at INTEGER,
    accepted_at INTEGER,
    scheduled_for INTEGER,
    completed_at INTEGER,
    closed_at INTEGER,
    updated_at INTEGER NOT NULL,
    updated_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    -- Seed rows nobody has touched yet; their times follow the clock (see refreshDemoOrders).
    demo_key TEXT UNIQUE,
    UNIQUE (provider_id, client_ref)
);
CREATE INDEX IF NOT EXISTS orders_by_provider ON orders (provider_id, created_at);
CREATE TABLE IF NOT EXISTS order_items (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL DEFAULT 1,
    unit_price REAL,
    available INTEGER NOT NULL DEFAULT 1,
    is_substitute INTEGER NOT NULL DEFAULT 0,
    removed_by_patient INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS order_request_items (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    quantity INTEGER NOT NULL DEFAULT 1
);
CREATE TABLE IF NOT EXISTS order_results (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    record_date TEXT NOT NULL,
    created_by INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at INTEGER NOT NULL
);
-- Files of an order: the request and insurance cards (result_id NULL) and result files.
CREATE TABLE IF NOT EXISTS order_files (
    id INTEGER PRIMARY KEY,
    order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
    attachment_id INTEGER NOT NULL REFERENCES attachments(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    result_id INTEGER REFERENCES order_results(id) ON DELETE CASCADE
);
)SQL";

}  // namespace

// Creating the schema, checking the marker and seeding are three separate steps, and seedDemoData
// runs its own write.
std::unique_ptr<Db> openStore(const std::string& path, bool* seeded) {
    auto db = std::make_unique<Db>(path);
    db->write([&] { db->exec(kSchema); });
    // Only the marker row counts: a store that has tables but no seeded row is treated as empty
    // and gets seeded.
    bool empty = db->read([&] {
        auto q = db->query("SELECT 1 FROM settings WHERE key = 'seeded'");
        return !q.step();
    });
    if (empty) {
        seedDemoData(*db);
    }
    // The pointer defaults to nullptr; when given, it receives true only if this call did the
    // seeding.
    if (seeded) {
        *seeded = empty;
    }
    return db;
}

// Throws DbError when the row is missing rather than returning an empty key.
std::string linkKey(Db& db) {
    return db.read([&] {
        auto q = db.query("SELECT value FROM settings WHERE key = 'link_key'");
        if (!q.step()) {
            throw DbError("the store has no link key");
        }
        return q.text(0);
    });
}

}  // namespace zuvo::devserver
