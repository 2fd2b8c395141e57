#pragma once
// Prefs: the persistent key-value store (strings and ints) in one SQLite
// file, prefs.db, table prefs(key TEXT PRIMARY KEY, value). Every Set is
// committed before it returns, so a killed game loses nothing it was told to
// keep. Reads come from an in-memory copy kept in step with the file.
#include <cstdint>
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
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    bool HasKey(std::string_view key) const;
    // The stored int, or `fallback` when absent or stored as a string.
    int GetInt(std::string_view key, int fallback = 0) const;
    // The stored string, or `fallback` when absent or stored as an int.
    std::string GetString(std::string_view key, const std::string& fallback = "") const;
    // A set that cannot reach the file (read-only, disk full) still changes
    // the value for this session; the first such failure is reported once.
    bool SetInt(std::string_view key, int value);
    bool SetString(std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // The store the game uses; opened by the app (or in memory until then).
    static Prefs& Main();

private:
    using Value = std::variant<int64_t, std::string>;
    bool Write(std::string_view key, const Value& v);
    int TryOpen(const std::string& file, std::string* error);  // an SQLite result code
    int Load();

    bool writeFailureReported_ = false;

    sqlite3* db_ = nullptr;
    std::string path_;
    std::unordered_map<std::string, Value> cache_;
};

}  // namespace eng
