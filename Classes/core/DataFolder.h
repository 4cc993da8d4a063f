#pragma once
// The names the app itself keeps at the top of its data folder (the writable
// folder): the store and SQLite's files beside it, the log of the last run,
// the bundle's archive, install journal and staging folders, and the
// temporary files that downloads and writes leave while they run.
//
// One list, so that the bundle from the network can be kept from replacing
// any of them, and the start-up tidy removes exactly the leftovers and
// nothing a user or the bundle put there.

#include <string>
#include <string_view>

namespace DataFolder {

/// The log of the last run in a window.
inline constexpr const char* kLogFile = "tamiro.log";
/// The bundle as downloaded, before it is unpacked.
inline constexpr const char* kBundleArchive = "ssl.zip";
/// Says which unpacked files move where while a bundle is installed (see BundleInstall).
inline constexpr const char* kInstallJournal = ".bundle-install";
/// Bundle staging folders: this and six letters or digits.
inline constexpr std::string_view kStagingPrefix = ".unpack-";

/// A bundle staging folder's name.
bool isStagingName(std::string_view name);
/// A temporary file that a download or a file write makes next to its target and renames or removes when
/// it ends: "<target>.part-<16 hex digits>" and "<target>.tmp.<pid>.<n>". One still there at start was
/// left by a run that was cut short.
bool isTemporaryName(std::string_view name);
/// Whether a name at the top of the data folder is one of the app's own, which nothing from the network
/// may create or replace: the store and its journal files, the log, the bundle's archive, journal and
/// staging folders, and temporary files.
bool isAppOwned(std::string_view name);

}  // namespace DataFolder
