#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"

namespace eng {

Prefs::~Prefs() { Close(); }

Prefs& Prefs::Main() {
    static Prefs p;
    if (!p.IsOpen()) p.Open("");
    return p;
}

bool Prefs::Open(const std::string& dir, std::string* error) {
    Close();
    std::string file = ":memory:";
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        file = (std::filesystem::path(dir) / "prefs.db").string();
    }
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        if (error) *error = std::string("cannot open ") + file + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    const char* setup =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);";
    char* msg = nullptr;
    if (sqlite3_exec(db_, setup, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error) *error = std::string("cannot prepare ") + file + ": " + (msg ? msg : "?");
        sqlite3_free(msg);
        Close();
        return false;
    }
    path_ = file;
    Load();
    return true;
}

void Prefs::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    cache_.clear();
}

void Prefs::Load() {
    cache_.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            cache_[key] = int64_t(sqlite3_column_int64(st, 1));
        } else {
            const unsigned char* t = sqlite3_column_text(st, 1);
            cache_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "",
                                      size_t(sqlite3_column_bytes(st, 1)));
        }
    }
    sqlite3_finalize(st);
}

bool Prefs::HasKey(std::string_view key) const { return cache_.count(std::string(key)) != 0; }

int Prefs::GetInt(std::string_view key, int fallback) const {
    auto it = cache_.find(std::string(key));
    if (it == cache_.end()) return fallback;
    if (auto* v = std::get_if<int64_t>(&it->second)) return int(*v);
    return fallback;
}

std::string Prefs::GetString(std::string_view key, const std::string& fallback) const {
    auto it = cache_.find(std::string(key));
    if (it == cache_.end()) return fallback;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return fallback;
}

bool Prefs::Write(std::string_view key, const Value& v) {
    if (!db_) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int64_t>(&v))
        sqlite3_bind_int64(st, 2, *i);
    else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_text(st, 2, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        Log::Error("prefs: cannot write %.*s: %s", int(key.size()), key.data(), sqlite3_errmsg(db_));
        return false;
    }
    cache_[std::string(key)] = v;
    return true;
}

bool Prefs::SetInt(std::string_view key, int value) { return Write(key, int64_t(value)); }
bool Prefs::SetString(std::string_view key, std::string_view value) { return Write(key, std::string(value)); }

bool Prefs::DeleteKey(std::string_view key) {
    if (!db_) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    cache_.erase(std::string(key));
    return true;
}

bool Prefs::DeleteAll() {
    if (!db_) return false;
    if (sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    cache_.clear();
    return true;
}

}  // namespace eng
