#pragma once
// Moves an unpacked bundle into the data folder all or nothing, even when the
// process is killed or the device loses power half-way.
//
// The unpacker writes every file into a locked staging folder inside the data
// folder and flushes it to the disk. commit() then writes a small journal
// (".bundle-install") naming the staging folder and every entry, flushes it,
// renames the files into place by it, flushes the folders and removes the
// journal last. A journal is renamed into place whole, so one that exists is
// complete (its last line repeats the count, for file systems that reorder).
//
// At every start, before anything reads the data folder, tidyAtStart()
// finishes an install whose journal is complete, or drops one that is not,
// and removes what earlier runs left: staging folders no live install holds,
// temporary files of downloads and writes, and a downloaded archive that was
// never unpacked. So after a kill at any moment the next start finds either
// the old bundle or the new one, whole, and nothing else.
//
// Runs on any thread; it touches only the file system and reports its log
// lines through the callback it is given.

#include <functional>
#include <string>
#include <vector>

class BundleInstall {
public:
    using Log = std::function<void(const std::string&)>;

    /// folder: the data folder, ending in '/'.
    BundleInstall(std::string folder, Log log);
    /// Lets go of the staging folder and removes it with whatever is still in it.
    ~BundleInstall();
    BundleInstall(const BundleInstall&) = delete;
    BundleInstall& operator=(const BundleInstall&) = delete;

    /// Creates a fresh staging folder and holds its lock while this object lives; false with a log line.
    bool createStaging();
    /// The staging folder, ending in '/' ("" before createStaging()).
    const std::string& staging() const { return staging_; }
    /// An open descriptor of the staging folder (for flushing its file system), or -1.
    int stagingDescriptor() const { return stagingLock_; }

    /// Moves the staged entries (names relative to the staging folder, folders ending in '/', in the order
    /// they were unpacked) into the data folder, all or nothing across a kill. The files must already be
    /// on the disk. False with a log line when the journal could not be written (nothing moved then) or
    /// the moves failed (the journal stays, and the next start tries again).
    bool commit(const std::vector<std::string>& names);

    /// Finishes or drops an install that a kill interrupted and removes staging folders nobody holds.
    static void recover(const std::string& folder, const Log& log);
    /// recover(), then removes the temporary files and the bundle archive that earlier runs left at the top
    /// of the folder. Only at start, before any download or unpacking of this run.
    static void tidyAtStart(const std::string& folder, const Log& log);

    /// Creates base + name up to each '/' at or before lastSlash, with the file-creation mask as it is;
    /// logs each folder it creates when announce is set. False with a log line.
    static bool makeDirectories(const std::string& base, const std::string& name, size_t lastSlash,
                                const Log& log, bool announce);

private:
    std::string folder_;
    Log log_;
    std::string staging_;
    int stagingLock_ = -1;
};
