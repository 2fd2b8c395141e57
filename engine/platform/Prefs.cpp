#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Web.h"

namespace eng {

Prefs::~Prefs() { Close(); }

Prefs& Prefs::Main() {
    static Prefs p;
    if (!p.IsOpen()) p.Open("");
    return p;
}

namespace {
bool IsDamaged(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

std::string Stamp() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}
}  // namespace

int Prefs::TryOpen(const std::string& file, std::string* error) {
    int rc = sqlite3_open(file.c_str(), &db_);
    if (rc != SQLITE_OK) {
        if (error) *error = std::string("cannot open ") + file + ": " + sqlite3_errmsg(db_);
        Close();
        return rc;
    }
    web::WatchCommits(db_);  // in a browser, every commit is copied to IndexedDB
    sqlite3_busy_timeout(db_, 2000);
    const char* setup =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value);";
    char* msg = nullptr;
    rc = sqlite3_exec(db_, setup, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        if (error) *error = std::string("cannot prepare ") + file + ": " + (msg ? msg : sqlite3_errmsg(db_));
        sqlite3_free(msg);
        Close();
        return rc;
    }
    rc = Load();
    if (rc != SQLITE_OK) {
        if (error) *error = std::string("cannot read ") + file + ": " + sqlite3_errstr(rc);
        Close();
        return rc;
    }
    return SQLITE_OK;
}

bool Prefs::Open(const std::string& dir, std::string* error) {
    Close();
    writeFailureReported_ = false;
    if (dir.empty()) {
        if (TryOpen(":memory:", error) != SQLITE_OK) return false;
        path_ = ":memory:";
        return true;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string file = (fs::path(dir) / "prefs.db").string();
    int rc = fs::is_directory(file, ec) ? SQLITE_NOTADB : TryOpen(file, error);
    if (IsDamaged(rc)) {
        // A damaged store would stop every start: move it aside for whoever wants
        // to look at it and begin a fresh one.
        const std::string aside = file + ".corrupt-" + Stamp();
        fs::rename(file, aside, ec);
        if (ec) {
            if (error) *error = file + " is damaged and cannot be moved aside: " + ec.message();
            return false;
        }
        Log::Warning("prefs: %s is damaged (%s); moved to %s, starting a fresh store", file.c_str(),
                     sqlite3_errstr(rc), aside.c_str());
        rc = TryOpen(file, error);
    }
    if (rc != SQLITE_OK) return false;
    path_ = file;
    if (sqlite3_db_readonly(db_, "main") == 1) {
        writeFailureReported_ = true;
        Log::Warning("prefs: %s is read-only; the game runs without saving", file.c_str());
    }
    return true;
}

void Prefs::Close() {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    cache_.clear();
}

int Prefs::Load() {
    cache_.clear();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        if (sqlite3_column_type(st, 0) == SQLITE_NULL || !k) {
            Log::Warning("prefs: skipping a stored entry without a key");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            cache_[key] = int64_t(sqlite3_column_int64(st, 1));
        } else {
            const unsigned char* t = sqlite3_column_text(st, 1);
            cache_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "",
                                      size_t(sqlite3_column_bytes(st, 1)));
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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
    // The session goes on with the value either way; only the file misses it.
    cache_[std::string(key)] = v;
    if (rc != SQLITE_DONE) {
        if (!writeFailureReported_)
            Log::Error("prefs: cannot write %s (%s); the game runs on without saving", path_.c_str(),
                       sqlite3_errmsg(db_));
        writeFailureReported_ = true;
        return false;
    }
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
