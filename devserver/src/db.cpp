#include "db.h"

namespace zuvo::devserver {

namespace {

// sqlite3_errmsg reports the connection's most recent error, so this must be called right after
// the failing call.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        fail(db, "prepare");
    }
}

Stmt::~Stmt() {
    sqlite3_finalize(stmt_);
}

// The source is left with a null statement. sqlite3_finalize(nullptr) does nothing, so destroying
// the moved-from Stmt is harmless.
Stmt::Stmt(Stmt&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

void Stmt::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
}

void Stmt::bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) {
        fail(db_, "bind");
    }
}

void Stmt::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed string may end before the
    // statement runs.
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK) {
        fail(db_, "bind");
    }
}

void Stmt::bind(int index, std::nullptr_t) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        fail(db_, "bind");
    }
}

void Stmt::bind(int index, Blob value) {
    if (sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(),
                            SQLITE_TRANSIENT) != SQLITE_OK) {
        fail(db_, "bind");
    }
}

// Busy timeouts, constraint violations and every other error code throw. fail never returns, so no
// return is needed after default.
bool Stmt::step() {
    switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        default:
            fail(db_, "step");
    }
}

void Stmt::run() {
    while (step()) {
    }
}

std::int64_t Stmt::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Stmt::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

// SQL NULL gives an empty string, the same as ''; isNull tells them apart. The length comes from
// sqlite3_column_bytes, so embedded NUL bytes are kept.
std::string Stmt::text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    if (p == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(p),
            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

// A NULL value and a zero-length blob both give an empty string.
std::string Stmt::blob(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    if (p == nullptr) {
        return {};
    }
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool Stmt::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Db::Db(const std::string& path) {
    // SQLITE_OPEN_FULLMUTEX also serialises SQLite calls on this connection inside the library. On
    // failure SQLite may still hand back a handle, which is closed; a null handle means none could
    // be allocated.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("open " + path + ": " + message);
    }
    // Waits up to 5 s for a lock held by another connection, such as a demo command run on the
    // same file while the server is up.
    sqlite3_busy_timeout(db_, 5000);
    // WAL keeps committed transactions whole when the process dies mid-write.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // Foreign-key enforcement is a per-connection setting, so it is set on every open.
    exec("PRAGMA foreign_keys=ON");
}

Db::~Db() {
    sqlite3_close(db_);
}

// Runs the SQL without binding; SQLite's error text is copied, then released with sqlite3_free
// before throwing.
void Db::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw DbError(message);
    }
}

std::int64_t Db::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Db::changes() const {
    return sqlite3_changes(db_);
}

}  // namespace zuvo::devserver
