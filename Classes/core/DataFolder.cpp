/*
 * Judges names by their spelling alone, without looking at the disk. Each pattern is a fixed
 * marker followed by a fixed class of characters, and isAppOwned joins both pattern tests to the
 * fixed names, so a new kind of app file is recognised only once it is added there.
 */
#include "Classes/core/DataFolder.h"

#include <algorithm>
#include <cctype>

#include "engine/store/UserDefault.h"

namespace DataFolder {
namespace {

constexpr size_t kStagingRandom = 6;  // mkdtemp's six letters or digits

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool allOf(std::string_view text, int (*isClass)(int)) {
    // An empty text fails, so a missing number is not taken for digits. The cast matters because
    // the ctype functions are undefined for negative char values.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [isClass](char c) { return isClass(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

bool isStagingName(std::string_view name) {
    return name.size() == kStagingPrefix.size() + kStagingRandom && startsWith(name, kStagingPrefix) &&
           allOf(name.substr(kStagingPrefix.size()), std::isalnum);
}

bool isTemporaryName(std::string_view name) {
    // The downloader's: target + ".part-" + 16 hex digits.
    constexpr std::string_view kPart = ".part-";
    constexpr size_t kPartDigits = 16;
    // Strictly longer than the 22-character suffix, so a bare suffix without a target name does
    // not count.
    if (name.size() > kPart.size() + kPartDigits) {
        const std::string_view tail = name.substr(name.size() - kPart.size() - kPartDigits);
        if (startsWith(tail, kPart) && allOf(tail.substr(kPart.size()), std::isxdigit)) return true;
    }
    // A whole-file write's: target + ".tmp." + process id + "." + counter.
    const size_t tmp = name.rfind(".tmp.");
    if (tmp == std::string_view::npos || tmp == 0) return false;
    // "a.tmp.12.3" leaves "12.3", split at its first dot into "12" and "3"; a further dot would
    // fail the digit test.
    const std::string_view numbers = name.substr(tmp + 5);
    const size_t dot = numbers.find('.');
    return dot != std::string_view::npos && allOf(numbers.substr(0, dot), std::isdigit) &&
           allOf(numbers.substr(dot + 1), std::isdigit);
}

bool isAppOwned(std::string_view name) {
    // The store's file, and SQLite's journal, write-ahead log and shared memory beside it.
    if (startsWith(name, engine::UserDefault::kFileName)) return true;
    return startsWith(name, kLogFile) || name == kBundleArchive || startsWith(name, kInstallJournal) ||
           isStagingName(name) || isTemporaryName(name);
}

}  // namespace DataFolder
