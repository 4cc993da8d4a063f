/*
 * Keeps typed settings in a map in memory, backed by a SQLite table. Creating the singleton loads
 * the table; getters then read the map alone, converting between types or falling back to the
 * caller's default. Setters and deletes change the map and note the key in pending_, and flush
 * writes the noted keys in one transaction. A damaged store is moved aside for a fresh one, and
 * one that cannot be opened is replaced by a database in memory, for which flush returns false.
 */
#include "engine/store/UserDefault.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

// Stored next to each value so a read gives back the type that was written.
enum Kind : int { kBool = 0, kInt = 1, kFloat = 2, kDouble = 3, kText = 4 };

UserDefault* g_instance = nullptr;
std::string g_pathOverride;

// The names follow the order of Kind, which is also the order of the variant's alternatives.
const char* kindName(size_t index) {
    static const char* const names[] = {"bool", "int", "float", "double", "text"};
    return index < 5 ? names[index] : "?";
}

// --- conversions between stored and requested types ---------------------------

std::optional<double> parseNumber(const std::string& s) {
    // The whole string has to be a number: "12" gives 12, while "12px", the empty string and
    // "1e999" (out of range) give nothing.
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (errno == ERANGE || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> asDouble(const std::variant<bool, int, float, double, std::string>& v) {
    switch (v.index()) {
        case kBool:
            return std::get<bool>(v) ? 1.0 : 0.0;
        case kInt:
            return std::get<int>(v);
        case kFloat:
            return std::get<float>(v);
        case kDouble:
            return std::get<double>(v);
        default:
            return parseNumber(std::get<std::string>(v));
    }
}

// Text "true" and "false" are matched exactly; other text has to parse as a number, so "2" is true
// and "yes" gives nothing.
std::optional<bool> asBool(const std::variant<bool, int, float, double, std::string>& v) {
    if (v.index() == kText) {
        const std::string& s = std::get<std::string>(v);
        if (s == "true") return true;
        if (s == "false") return false;
    }
    const std::optional<double> d = asDouble(v);
    if (!d) return std::nullopt;
    return *d != 0.0;
}

std::optional<int> asInt(const std::variant<bool, int, float, double, std::string>& v) {
    if (v.index() == kInt) return std::get<int>(v);
    const std::optional<double> d = asDouble(v);
    // Casting a double outside int's range is undefined, so such values are refused first.
    // isfinite is needed for NaN, which passes both comparisons and can come from stored text.
    // What remains is cut towards zero: "-3.9" gives -3.
    if (!d || !std::isfinite(*d) || *d < double(INT_MIN) || *d > double(INT_MAX)) return std::nullopt;
    return static_cast<int>(*d);
}

std::string asText(const std::variant<bool, int, float, double, std::string>& v) {
    char buf[40];
    switch (v.index()) {
        case kBool:
            return std::get<bool>(v) ? "true" : "false";
        case kInt:
            return std::to_string(std::get<int>(v));
        case kFloat:
            // 9 significant digits for a float, and 17 for a double, are enough to read back the
            // same value; the price is that 0.1f becomes "0.100000001".
            std::snprintf(buf, sizeof buf, "%.9g", double(std::get<float>(v)));
            return buf;
        case kDouble:
            std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
            return buf;
        default:
            return std::get<std::string>(v);
    }
}

void traceSet(const std::string& key, const std::variant<bool, int, float, double, std::string>& v) {
    TraceEvent event("store.set");
    event.str("key", key).str("kind", kindName(v.index()));  // "type" names the event itself
    switch (v.index()) {
        case kBool:
            event.flag("value", std::get<bool>(v));
            break;
        case kInt:
            event.integer("value", std::get<int>(v));
            break;
        case kFloat:
            event.num("value", std::get<float>(v));
            break;
        case kDouble:
            event.num("value", std::get<double>(v));
            break;
        default:
            event.str("value", std::get<std::string>(v));
            break;
    }
    event.emit();
}

// --- SQLite helpers ---------------------------------------------------------------

/// Errors that mean the file is not a usable store (rather than that it cannot be reached).
bool isUnusableFile(int rc) {
    // The low byte of an extended result code is its primary code: 267 & 0xff is 11,
    // SQLITE_CORRUPT. SQLITE_ERROR belongs here because a kv table lacking the expected columns
    // fails with it when the SELECT is prepared.
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ||
           primary == SQLITE_MISMATCH || primary == SQLITE_FORMAT;
}

std::string describe(sqlite3* db, int rc) {
    std::string s = sqlite3_errstr(rc);
    if (db) {
        const char* msg = sqlite3_errmsg(db);
        // The handle's message is added only when it says more than the general text for the code.
        if (msg && s != msg) s += std::string(": ") + msg;
    }
    return s;
}

/// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    // Finalising a null statement does nothing, so a failed prepare needs no special case. Copying
    // is disabled because two owners would finalise the same statement twice.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    int rc() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

/// SQLite takes a file shorter than its 100-byte header for a new, empty database and writes over it
/// without a word; such a file once held a store (ours are never that short), so it is damage.
bool tooShortForAStore(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // A missing file sets ec and so does not count as damage, which lets a first run create its
    // store. An existing file of 0 bytes does count.
    if (ec || size >= 100) return false;
    error = "only " + std::to_string(size) + " bytes long";
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (!g_instance) g_instance = new UserDefault();
    return g_instance;
}

// The destructor closes the database without flushing, so changes still pending are lost unless
// flush is called first. The next getInstance loads the store afresh.
void UserDefault::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

std::string UserDefault::getFilePath() {
    if (!g_pathOverride.empty()) return g_pathOverride;
    return FileUtils::getInstance().getWritablePath() + kFileName;
}

// The path is read when the instance is constructed, so a change has no effect on an instance that
// already exists.
void UserDefault::setFilePath(const std::string& path) {
    g_pathOverride = path;
}

UserDefault::UserDefault() {
    open();
}

UserDefault::~UserDefault() {
    closeDb();
}

void UserDefault::open() {
    const std::string path = getFilePath();
    std::string error;
    bool unusable = tooShortForAStore(path, error);
    // The length test comes first and skips the opening, so a file that is too short is still
    // untouched when it is moved aside.
    if (!unusable && openFile(path, error, unusable)) {
        persistent_ = true;
        return;
    }
    if (unusable) {
        // Keep the damaged file for inspection, out of the way of a fresh store.
        log("UserDefault: store \"%s\" is unreadable (%s); moved aside, starting empty", path.c_str(),
            error.c_str());
        FileUtils& files = FileUtils::getInstance();
        files.renameFile(path, path + ".corrupt");
        // SQLite finds these companion files by name. One left behind could be applied to the
        // fresh store, so they move too, named to match the moved file: "s.db-journal" becomes
        // "s.db.corrupt-journal".
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::error_code ec;
            if (!std::filesystem::exists(path + suffix, ec)) continue;
            files.renameFile(path + suffix, path + ".corrupt" + suffix);
        }
        if (openFile(path, error, unusable)) {
            persistent_ = true;
            return;
        }
    }
    log("UserDefault: cannot open store \"%s\" (%s); settings will not be kept", path.c_str(), error.c_str());
    // Should even this fail, db_ stays null; getters and setters still work on the map, and
    // writePending reports "no store".
    openFile(":memory:", error, unusable);
    persistent_ = false;
}

bool UserDefault::openFile(const std::string& path, std::string& error, bool& unusable) {
    closeDb();
    values_.clear();
    unusable = false;
    // SQLite may not read the file until the first statement, so damage can show up in any of the
    // steps below. They share rc, and the first failure skips the rest.
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, 2000);
        // FULL: a committed flush survives a power cut, not only a crash of this process.
        rc = exec(db_, "PRAGMA synchronous=FULL");
    }
    // The value column has no declared type, so SQLite keeps what is bound as it is: the text "12"
    // is not turned into a number.
    if (rc == SQLITE_OK) {
        rc = exec(db_,
                  "CREATE TABLE IF NOT EXISTS kv ("
                  "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
    }
    if (rc == SQLITE_OK) {
        Statement select(db_, "SELECT key, type, value FROM kv");
        rc = select.rc();
        // SQLITE_ROW has to keep the loop going, as rc still holds it after a row is stored or
        // skipped. If the prepare failed, the body does not run.
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(select.get());
            if (rc != SQLITE_ROW) break;
            sqlite3_stmt* s = select.get();
            const unsigned char* key = sqlite3_column_text(s, 0);
            if (!key) continue;
            Value value;
            switch (sqlite3_column_int(s, 1)) {
                case kBool:
                    value = sqlite3_column_int64(s, 2) != 0;
                    break;
                case kInt:
                    value = static_cast<int>(sqlite3_column_int64(s, 2));
                    break;
                case kFloat:
                    value = static_cast<float>(sqlite3_column_double(s, 2));
                    break;
                case kDouble:
                    value = sqlite3_column_double(s, 2);
                    break;
                // A type number outside 0 to 3 is read as text.
                default: {
                    const unsigned char* text = sqlite3_column_text(s, 2);
                    // The byte count is asked for after the text, since fetching the text may
                    // convert the value and change its length.
                    value = std::string(text ? reinterpret_cast<const char*>(text) : "",
                                        static_cast<size_t>(sqlite3_column_bytes(s, 2)));
                }
            }
            values_[reinterpret_cast<const char*>(key)] = std::move(value);
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) return true;
    // The message lives in the handle, so it is taken before closeDb. Rows read before the failure
    // are then dropped, so a partly loaded table is not mistaken for the settings.
    error = describe(db_, rc);
    unusable = isUnusableFile(rc);
    closeDb();
    values_.clear();
    return false;
}

void UserDefault::closeDb() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

const UserDefault::Value* UserDefault::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// The default covers both a missing key and a stored value that does not convert, as in the other
// numeric getters.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    const Value* v = find(key);
    return v ? asBool(*v).value_or(defaultValue) : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const Value* v = find(key);
    return v ? asInt(*v).value_or(defaultValue) : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    const Value* v = find(key);
    if (v && v->index() == kFloat) return std::get<float>(*v);
    return v ? static_cast<float>(asDouble(*v).value_or(defaultValue)) : defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    const Value* v = find(key);
    return v ? asDouble(*v).value_or(defaultValue) : defaultValue;
}

// Any stored value has a text form, so the default is used only for a missing key.
std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const Value* v = find(key);
    return v ? asText(*v) : defaultValue;
}

bool UserDefault::isKeyPresent(const std::string& key) const {
    return find(key) != nullptr;
}

void UserDefault::set(const std::string& key, Value value) {
    // Traced before the move below, which may leave the string empty.
    traceSet(key, value);
    values_[key] = std::move(value);
    pending_.insert(key);
}

// The setter's parameter type decides the stored kind: setFloatForKey with 1 stores a float, not
// an int.
void UserDefault::setBoolForKey(const std::string& key, bool value) {
    set(key, value);
}
void UserDefault::setIntegerForKey(const std::string& key, int value) {
    set(key, value);
}
void UserDefault::setFloatForKey(const std::string& key, float value) {
    set(key, value);
}
void UserDefault::setDoubleForKey(const std::string& key, double value) {
    set(key, value);
}
void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    set(key, value);
}

// pending_ holds only the key; its absence from values_ is what tells writePending to delete the
// row. Setting the key again before a flush turns the delete back into a write.
void UserDefault::deleteValueForKey(const std::string& key) {
    TraceEvent("store.delete").str("key", key).emit();
    values_.erase(key);
    pending_.insert(key);
}

bool UserDefault::writePending(std::string& error) {
    if (!db_) {
        error = "no store";
        return false;
    }
    // IMMEDIATE takes the write lock at the start, so a wait for another connection (up to the
    // 2000 ms busy timeout) happens here and not halfway through the writes.
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) {
        error = describe(db_, rc);
        return false;
    }
    Statement upsert(db_, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)");
    Statement remove(db_, "DELETE FROM kv WHERE key = ?1");
    // A failed prepare skips the loop and COMMIT but still reaches ROLLBACK, which closes the
    // transaction begun above.
    rc = !upsert.ok() ? upsert.rc() : remove.rc();
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        const std::string& key = *it;
        const Value* v = find(key);
        sqlite3_stmt* s = v ? upsert.get() : remove.get();
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (v) {
            // The variant's index goes to disk as the type, so reordering the alternatives or Kind
            // would misread existing stores.
            sqlite3_bind_int(s, 2, static_cast<int>(v->index()));
            switch (v->index()) {
                case kBool:
                    sqlite3_bind_int(s, 3, std::get<bool>(*v) ? 1 : 0);
                    break;
                case kInt:
                    sqlite3_bind_int64(s, 3, std::get<int>(*v));
                    break;
                case kFloat:
                    sqlite3_bind_double(s, 3, std::get<float>(*v));
                    break;
                case kDouble:
                    sqlite3_bind_double(s, 3, std::get<double>(*v));
                    break;
                default: {
                    const std::string& text = std::get<std::string>(*v);
                    sqlite3_bind_text(s, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
            }
        }
        // A finished write returns SQLITE_DONE, also when a delete matches no row; it becomes
        // SQLITE_OK because the loop goes on only with that.
        rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc == SQLITE_OK) return true;
    // Described before ROLLBACK, which would replace the handle's message. Without the rollback a
    // transaction left open would make the next BEGIN fail.
    error = describe(db_, rc);
    exec(db_, "ROLLBACK");
    return false;
}

bool UserDefault::flush() {
    // Taken before pending_ is cleared, so the trace reports what was written. With nothing
    // pending the database is not touched and the result is just persistent_.
    const size_t count = pending_.size();
    bool ok = true;
    if (count > 0) {
        std::string error;
        ok = writePending(error);
        if (ok)
            pending_.clear();
        else
            log("UserDefault: flush of %zu changes failed (%s); they stay pending", count, error.c_str());
    }
    // A store held in memory only keeps nothing: the trace says so, as the return value does.
    ok = ok && persistent_;
    TraceEvent("store.flush").integer("count", static_cast<int64_t>(count)).flag("ok", ok).emit();
    return ok;
}

}  // namespace engine
