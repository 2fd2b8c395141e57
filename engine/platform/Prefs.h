#pragma once
// Prefs: the persistent key-value store (strings and ints) in one SQLite
// file, prefs.db, table prefs(key TEXT PRIMARY KEY, value). Every Set is
// committed before it returns, so a killed game loses nothing it was told to
// keep. Reads come from an in-memory copy kept in step with the file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;

namespace eng {

class Prefs {
public:
    Prefs() = default;
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Opens (creating when needed) DIR/prefs.db. An empty dir opens a store
    // in memory. A damaged file (not a database, malformed, a directory) is
    // moved aside to prefs.db.corrupt-<timestamp> with a warning and a fresh
    // store starts; rows without a key are skipped with a warning. A read-only
    // file opens for reading with one warning. On failure (the file cannot
    // be opened or created) returns false and sets *error.
    bool Open(const std::string& dir, std::string* error = nullptr);
    // Opens an existing DIR/prefs.db for reading only (a folder that cannot
    // be written): the profile is played, and no write is tried or reported.
    bool OpenReadOnly(const std::string& dir, std::string* error = nullptr);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    bool HasKey(std::string_view key) const;
    // What a key holds: a profile reader tells "nothing stored" from "stored
    // as something it cannot use".
    enum class Kind { Missing, Null, Int, Text };
    Kind KindOf(std::string_view key) const;
    // The stored int, or `fallback` when absent or stored as a string.
    int GetInt(std::string_view key, int fallback = 0) const;
    // The stored string, or `fallback` when absent or stored as an int.
    std::string GetString(std::string_view key, const std::string& fallback = "") const;
    // The stored string in place (valid until the key next changes), or null
    // when absent or not a string: a read every frame that copies nothing.
    const std::string* FindString(std::string_view key) const;
    // A set that cannot reach the file (read-only, disk full) still changes
    // the value for this session; the first such failure is reported once.
    bool SetInt(std::string_view key, int value);
    bool SetString(std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Groups writes so they reach the file together or not at all (a purchase:
    // the coins spent and the level bought). Scopes nest; the outermost one
    // commits when it ends. A kill before then leaves the file as it was.
    class Transaction {
    public:
        explicit Transaction(Prefs& prefs = Prefs::Main()) : prefs_(prefs) { prefs_.Begin(); }
        ~Transaction() { prefs_.End(); }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Prefs& prefs_;
    };
    void Begin();
    bool End();  // false when the outermost scope could not commit
    // Runs after every commit, with the store as the file now holds it.
    std::function<void()> onCommit;

    // The store the game uses; opened by the app (or in memory until then).
    static Prefs& Main();

private:
    using Value = std::variant<std::monostate, int64_t, std::string>;  // monostate: a stored NULL
    bool Write(std::string_view key, const Value& v);
    // Runs one prepared statement inside a transaction of its own (or the open one).
    template <class Bind>
    bool Change(const char* sql, Bind bind);
    bool TakeOverView(const std::string& file, std::string* error);
    int TryOpen(const std::string& file, std::string* error);  // an SQLite result code
    int Load();
    // The one place where written values become durable.
    bool Commit();
    void ReportWriteFailure(const char* what);

    bool writeFailureReported_ = false;
    int depth_ = 0;                 // open Transaction scopes
    bool transactionOpen_ = false;  // a BEGIN the file has seen
    bool transactionFailed_ = false;  // a write inside failed: the whole scope is rolled back

    sqlite3* db_ = nullptr;
    std::string path_;
    // Looked up by string_view without building a key string.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> cache_;
};

}  // namespace eng
