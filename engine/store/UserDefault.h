#pragma once
// The persistent key-value store: typed values under text keys, kept in one
// SQLite table in the writable folder.
//
// A set is seen by every later get at once but is only held in memory until
// flush(), which writes every pending change in one durable transaction. A
// process that ends before flushing loses those changes; one that ends after
// keeps them. A missing store file is created; an unreadable (corrupt) one is
// moved aside with a log line and the store starts empty, so reads give their
// defaults. Main thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>

struct sqlite3;

namespace engine {

class UserDefault {
public:
    /// The store, opened on first use from getFilePath().
    static UserDefault* getInstance();
    /// Closes the store without flushing (pending changes are dropped, as when the process ends); the
    /// next getInstance() opens it afresh.
    static void destroyInstance();
    /// The store's file name in the writable folder.
    static constexpr const char* kFileName = "UserDefault.sqlite";
    /// Where the store lives: the writable folder + kFileName, unless overridden.
    static std::string getFilePath();
    /// Uses another file from the next open on ("" restores the default); for tests.
    static void setFilePath(const std::string& path);

    /// Values under key, or defaultValue when the key is absent or its value cannot be read as that type.
    /// Stored values of another type are converted (numbers to each other, bool to 0/1, text parsed).
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.f) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    /// True when key holds a value (pending or stored).
    bool isKeyPresent(const std::string& key) const;

    /// Sets key; durable only after the next flush().
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);
    /// Removes key; durable only after the next flush().
    void deleteValueForKey(const std::string& key);

    /// Writes every pending change in one transaction. False (with a log line) when it could not be
    /// written; the changes then stay pending for the next flush.
    bool flush();
    /// True when the store is backed by its file (false after falling back to memory).
    bool isPersistent() const { return persistent_; }

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    using Value = std::variant<bool, int, float, double, std::string>;

    UserDefault();
    ~UserDefault();
    void open();
    /// Opens path and reads every row; on failure says whether the file itself is unreadable.
    bool openFile(const std::string& path, std::string& error, bool& unusable);
    void closeDb();
    const Value* find(const std::string& key) const;
    void set(const std::string& key, Value value);
    bool writePending(std::string& error);

    sqlite3* db_ = nullptr;
    bool persistent_ = false;
    std::map<std::string, Value> values_;
    std::set<std::string> pending_;  // keys changed or removed since the last flush
};

}  // namespace engine
