/*
 * Keeps a map in memory in step with an SQLite table: reads are answered from the map alone, while
 * a write changes the map first and then the file. Open works through TryOpen, which fills the map
 * by Load, and starts a fresh file when the old one is damaged or its prefs is not a table. Writes
 * pass through Change, which brackets its statement with Begin and End, so single writes and
 * grouped ones share the same depth counter and failure flag, which Commit reads.
 */
#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Web.h"

namespace eng {

Prefs::~Prefs() { Close(); }

Prefs& Prefs::Main() {
    static Prefs p;
    // A store nobody has opened yet runs in memory. A later Open on it begins with Close, which
    // drops the values held until then.
    if (!p.IsOpen()) p.Open("");
    return p;
}

namespace {
bool IsDamaged(int rc) {
    // Extended result codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// "table", "view", ... for the store's `prefs`; empty when there is none.
std::string PrefsType(sqlite3* db) {
    // Stays null when the prepare fails, and sqlite3_finalize accepts null, so one exit serves
    // both outcomes.
    sqlite3_stmt* st = nullptr;
    std::string type;
    if (sqlite3_prepare_v2(db, "SELECT type FROM sqlite_master WHERE name = 'prefs'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* t = sqlite3_column_text(st, 0)) type = reinterpret_cast<const char*>(t);
    sqlite3_finalize(st);
    return type;
}
}  // namespace

int Prefs::TryOpen(const std::string& file, std::string* error) {
    // SQLite usually hands back a handle even when opening fails. The message is read from it
    // first, and Close then releases it.
    int rc = sqlite3_open(file.c_str(), &db_);
    if (rc != SQLITE_OK) {
        if (error) *error = std::string("cannot open ") + file + ": " + sqlite3_errmsg(db_);
        Close();
        return rc;
    }
    web::WatchCommits(db_);  // in a browser, every commit is copied to IndexedDB
    // A lock held by another connection is waited for up to 2000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 2000);
    // When prefs is a view, IF NOT EXISTS lets this succeed without creating anything, which is
    // why Open checks the type afterwards.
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

bool Prefs::OpenReadOnly(const std::string& dir, std::string* error) {
    Close();
    const std::string file = (std::filesystem::path(dir) / "prefs.db").string();
    // Load runs only if the open succeeded. No table is created on this path, so a file without
    // prefs fails here as unreadable.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK || Load() != SQLITE_OK) {
        if (error) *error = std::string("cannot read ") + file + ": " + sqlite3_errmsg(db_);
        Close();
        return false;
    }
    path_ = file;
    // The caller has said it once for the whole folder.
    writeFailureReported_ = true;
    return true;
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
    // A directory in the file's place is given the code of a damaged file, so it takes the same
    // way aside without SQLite touching it. An error from create_directories is not looked at,
    // since TryOpen then fails and reports.
    int rc = fs::is_directory(file, ec) ? SQLITE_NOTADB : TryOpen(file, error);
    if (IsDamaged(rc)) {
        // A damaged store would stop every start: move it aside for whoever wants
        // to look at it and begin a fresh one.
        std::string why;
        const std::string aside = MoveAside(file, &why);
        if (aside.empty()) {
            if (error) *error = file + " is damaged and cannot be moved aside: " + why;
            return false;
        }
        Log::Warning("prefs: %s is damaged (%s); moved to %s, starting a fresh store", file.c_str(),
                     sqlite3_errstr(rc), aside.c_str());
        rc = TryOpen(file, error);
    }
    if (rc != SQLITE_OK) return false;
    path_ = file;
    // TryOpen has already loaded the cache through the view, so TakeOverView has the values to
    // carry over.
    if (PrefsType(db_) != "table" && !TakeOverView(file, error)) return false;
    if (sqlite3_db_readonly(db_, "main") == 1) {
        // Marks the failure as told, so later writes change the session's values without logging
        // an error each time.
        writeFailureReported_ = true;
        Log::Warning("prefs: %s is read-only; the game runs without saving", file.c_str());
    }
    return true;
}

bool Prefs::TakeOverView(const std::string& file, std::string* error) {
    // Something other than our table answers to the name (a view, say): it
    // reads, but no write reaches it. The file goes aside and a fresh store
    // carries on with what it held.
    const std::string type = PrefsType(db_);
    // The values are taken out before Close, which clears the cache, and the type above is read
    // while the database is still open. The file is closed before it is moved.
    auto kept = std::move(cache_);
    Close();
    std::string why;
    const std::string aside = MoveAside(file, &why);
    if (aside.empty()) {
        if (error) *error = file + ": prefs is a " + type + ", and the file cannot be moved aside: " + why;
        return false;
    }
    if (TryOpen(file, error) != SQLITE_OK) return false;
    path_ = file;
    {
        // One scope around the loop gives a single commit for all the values. Its block ends
        // before the log line, so the commit has been tried by then.
        Transaction all(*this);
        for (const auto& [key, value] : kept) Write(key, value);
    }
    Log::Warning("prefs: in %s, prefs is a %s, not a table; the file is kept as %s and a fresh store carries on "
                 "with its %zu values",
                 file.c_str(), type.c_str(), aside.c_str(), kept.size());
    return true;
}

void Prefs::Close() {
    // An unfinished group is undone before the handle goes. With depth_ back at 0, the End of a
    // scope that outlives the Close returns false and does nothing.
    if (transactionOpen_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    transactionOpen_ = false;
    depth_ = 0;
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
        // SQLite allows NULL in a TEXT primary key, so such rows can exist. They have no name to
        // be looked up by.
        if (sqlite3_column_type(st, 0) == SQLITE_NULL || !k) {
            Log::Warning("prefs: skipping a stored entry without a key");
            continue;
        }
        std::string key(reinterpret_cast<const char*>(k), size_t(sqlite3_column_bytes(st, 0)));
        if (sqlite3_column_type(st, 1) == SQLITE_INTEGER) {
            cache_[key] = int64_t(sqlite3_column_int64(st, 1));
        } else if (sqlite3_column_type(st, 1) == SQLITE_NULL) {
            cache_[key] = std::monostate{};
        } else {
            // Other types, such as a real, arrive here as text: 1.5 becomes "1.5". The text is
            // fetched before its byte count, because the conversion can change the length.
            const unsigned char* t = sqlite3_column_text(st, 1);
            cache_[key] = std::string(t ? reinterpret_cast<const char*>(t) : "",
                                      size_t(sqlite3_column_bytes(st, 1)));
        }
    }
    sqlite3_finalize(st);
    // SQLITE_DONE is the normal end of the rows. Any other code means the read broke off, and the
    // caller closes the store.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool Prefs::HasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

Prefs::Kind Prefs::KindOf(std::string_view key) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return Kind::Missing;
    if (std::holds_alternative<int64_t>(it->second)) return Kind::Int;
    if (std::holds_alternative<std::string>(it->second)) return Kind::Text;
    return Kind::Null;
}

int Prefs::GetInt(std::string_view key, int fallback) const {
    auto it = cache_.find(key);
    if (it == cache_.end()) return fallback;
    if (auto* v = std::get_if<int64_t>(&it->second)) return int(*v);
    return fallback;
}

std::string Prefs::GetString(std::string_view key, const std::string& fallback) const {
    const std::string* v = FindString(key);
    return v ? *v : fallback;
}

const std::string* Prefs::FindString(std::string_view key) const {
    auto it = cache_.find(key);
    // get_if yields null for an int or a stored NULL, so those look the same as a missing key.
    return it == cache_.end() ? nullptr : std::get_if<std::string>(&it->second);
}

void Prefs::ReportWriteFailure(const char* what) {
    if (!writeFailureReported_)
        Log::Error("prefs: cannot write %s (%s); the game runs on without saving", path_.c_str(), what);
    writeFailureReported_ = true;
}

void Prefs::Begin() {
    // The depth is counted even without a database, so each End still finds its Begin. Only the
    // step from 0 to 1 starts a transaction: two nested scopes reach depth 2 with one BEGIN.
    if (depth_++ > 0 || !db_) return;
    transactionFailed_ = false;
    // IMMEDIATE: the write lock is taken now, so the scope cannot fail halfway
    // for want of it.
    transactionOpen_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!transactionOpen_) {
        transactionFailed_ = true;
        ReportWriteFailure(sqlite3_errmsg(db_));
    }
}

bool Prefs::End() {
    if (depth_ == 0) return false;
    // An inner scope reports true because nothing is decided yet; the outermost End gives the real
    // result.
    if (--depth_ > 0) return true;
    return Commit();
}

bool Prefs::Commit() {
    // Reached with no open transaction when BEGIN failed or there is no database.
    if (!transactionOpen_) return false;
    transactionOpen_ = false;
    // One failed statement undoes the whole group, including the statements in it that succeeded.
    if (transactionFailed_) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        ReportWriteFailure(sqlite3_errmsg(db_));
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    // Runs only after a successful COMMIT, with the transaction already marked closed.
    if (onCommit) onCommit();
    return true;
}

template <class Bind>
bool Prefs::Change(const char* sql, Bind bind) {
    if (!db_) return false;
    // Must be read before Begin raises the depth.
    const bool outermost = depth_ == 0;
    Begin();
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        bind(st);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok) {
        // The message is taken before finalize and End make further SQLite calls that could
        // replace it.
        ReportWriteFailure(sqlite3_errmsg(db_));
        transactionFailed_ = true;
    }
    sqlite3_finalize(st);
    const bool committed = End();
    // A lone write succeeds only if its commit did. Inside a wider scope the commit is still to
    // come, so true means only that the statement ran.
    return ok && (!outermost || committed);
}

bool Prefs::Write(std::string_view key, const Value& v) {
    // The session goes on with the value either way; only the file may miss it.
    cache_[std::string(key)] = v;
    return Change("INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", [&](sqlite3_stmt* st) {
        // A string_view need not end in a zero byte, so the length is passed along.
        // SQLITE_TRANSIENT makes SQLite take its own copy.
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        if (auto* i = std::get_if<int64_t>(&v))
            sqlite3_bind_int64(st, 2, *i);
        else if (auto* s = std::get_if<std::string>(&v))
            sqlite3_bind_text(st, 2, s->data(), int(s->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, 2);
    });
}

bool Prefs::SetInt(std::string_view key, int value) { return Write(key, int64_t(value)); }
bool Prefs::SetString(std::string_view key, std::string_view value) { return Write(key, std::string(value)); }

bool Prefs::DeleteKey(std::string_view key) {
    // The lookup takes a string_view without building a string, and the erase then goes by
    // iterator. A key that is absent from the cache still has its DELETE run, which succeeds with
    // no rows.
    if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
    return Change("DELETE FROM prefs WHERE key = ?1", [&](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    });
}

bool Prefs::DeleteAll() {
    cache_.clear();
    return Change("DELETE FROM prefs", [](sqlite3_stmt*) {});
}

}  // namespace eng
