#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace zuvo::devserver {

class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Marks a value that is bound as a BLOB rather than as text.
struct Blob {
    std::string_view bytes;
};

// One prepared statement. Values only ever reach SQL through bind().
class Stmt {
  public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt();
    Stmt(Stmt&& other) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& operator=(Stmt&&) = delete;

    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    void bind(int index, double value);
    void bind(int index, std::string_view value);
    void bind(int index, const std::string& value) { bind(index, std::string_view(value)); }
    void bind(int index, const char* value) { bind(index, std::string_view(value)); }
    void bind(int index, std::nullptr_t);
    void bind(int index, Blob value);
    template <class T>
    void bind(int index, const std::optional<T>& value) {
        if (value) {
            bind(index, *value);
        } else {
            bind(index, nullptr);
        }
    }

    // Advances to the next row; false when there is none left.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;
    bool isNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The single connection to the store. Every use goes through read() or write(), which hold the
// lock, so the server's worker threads never share the connection at the same time.
class Db {
  public:
    explicit Db(const std::string& path);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    template <class... Args>
    Stmt query(std::string_view sql, const Args&... args) {
        Stmt stmt(db_, sql);
        int index = 0;
        (stmt.bind(++index, args), ...);
        return stmt;
    }

    template <class... Args>
    void run(std::string_view sql, const Args&... args) {
        query(sql, args...).run();
    }

    // Constant SQL only (schema, pragmas).
    void exec(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;

    // Runs fn inside one transaction: all of its changes are kept, or none.
    template <class F>
    auto write(F&& fn) {
        std::lock_guard lock(mutex_);
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                exec("COMMIT");
            } else {
                auto result = fn();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    template <class F>
    auto read(F&& fn) {
        std::lock_guard lock(mutex_);
        return fn();
    }

  private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace zuvo::devserver
