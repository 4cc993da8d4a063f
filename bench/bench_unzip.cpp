// Unpacking a bundle: MyDownloader::uncompress side by side with Info-ZIP's
// `unzip` on the same archive (62 MiB in 2,000 files, just under the 64 MiB an
// archive may unpack to, and a quarter of that to
// show that memory does not grow with the archive). Prints the median wall
// time of each over several alternating runs, their ratio (target: at most
// 1.2), and the peak resident memory growth while unpacking (target: under
// 4 MiB): ours read from /proc/self around the call, unzip's as its own peak.
// Ours also flushes the files to the disk before it moves them into place;
// unzip leaves them to the kernel's writeback.

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Classes/net/MyDownloader.h"
#include "engine/base/Log.h"
#include "tests/support/zip_writer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;

/// PEM-like text: random base64 lines, as certificates are.
std::string pemText(std::mt19937& rng, size_t size) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s(size, '\n');
    for (size_t i = 0; i < size; ++i)
        if (i % 65 != 64) s[i] = kAlphabet[rng() % 64];
    return s;
}

long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

/// Makes the kernel's peak resident size start again from the current one.
void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run {
    double seconds = 0;
    long peakGrowthKb = 0;
};

/// Both sides start alike: their own fresh copy of the archive, nothing left to write back.
fs::path prepare(const fs::path& archive, const fs::path& dir) {
    fs::create_directories(dir);
    fs::copy_file(archive, dir / "bundle.zip");
    ::sync();
    return dir / "bundle.zip";
}

Run unpackOurs(const fs::path& archive, const fs::path& dir) {
    prepare(archive, dir);
    MyDownloader downloader("http://127.0.0.1/bundle.zip", dir.string() + "/");
    ::malloc_trim(0);  // freed heap goes back, so what the unpack touches shows as growth
    resetPeakRss();
    const long before = statusKb("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = downloader.uncompress("bundle.zip");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = statusKb("VmHWM:");
    if (!ok || fs::exists(dir / "bundle.zip")) std::printf("  (our unpack failed)\n");
    return {seconds, peak - before};
}

Run unpackInfoZip(const fs::path& archive, const fs::path& dir) {
    const std::string a = prepare(archive, dir).string(), d = dir.string();
    const char* argv[] = {"unzip", "-q", "-o", a.c_str(), "-d", d.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "unzip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return {-1, -1};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (unzip failed)\n");
    return {seconds, usage.ru_maxrss};  // its whole peak: it starts from nothing
}

void benchArchive(const fs::path& work, int files, size_t fileSize) {
    std::mt19937 rng(1);
    std::vector<ziptest::Entry> entries;
    for (int i = 0; i < files; ++i)
        entries.push_back({"certs/group" + std::to_string(i % 20) + "/cert" + std::to_string(i) + ".pem",
                           pemText(rng, fileSize)});
    const fs::path archive = work / "bench.zip";
    if (!ziptest::writeZip(archive.string(), entries)) {
        std::printf("cannot write the archive\n");
        return;
    }
    entries.clear();
    std::vector<double> ours, theirs;
    long ourPeak = 0, theirPeak = 0;
    for (int i = 0; i < kRuns; ++i) {
        const Run a = unpackOurs(archive, work / "ours");
        const Run b = unpackInfoZip(archive, work / "unzip");
        ours.push_back(a.seconds);
        theirs.push_back(b.seconds);
        ourPeak = std::max(ourPeak, a.peakGrowthKb);
        theirPeak = std::max(theirPeak, b.peakGrowthKb);
        fs::remove_all(work / "ours");
        fs::remove_all(work / "unzip");
    }
    const double unpacked = double(files) * double(fileSize) / (1 << 20);
    std::printf("%d files, %.0f MiB unpacked, %.1f MiB archive\n", files, unpacked,
                double(fs::file_size(archive)) / (1 << 20));
    std::printf("  MyDownloader::uncompress  %7.1f ms  peak RSS growth %6.2f MiB\n", median(ours) * 1e3,
                ourPeak / 1024.0);
    std::printf("  unzip -q -o               %7.1f ms  peak RSS (whole process) %6.2f MiB\n",
                median(theirs) * 1e3, theirPeak / 1024.0);
    std::printf("  ratio ours / unzip        %7.2f  (target <= 1.2)\n", median(ours) / median(theirs));
    fs::remove(archive);
}

}  // namespace

int main() {
    engine::setLogToStderr(false);
    char tmpl[] = "/tmp/bench_unzip_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const fs::path work = tmpl;
    // The larger archive stays just under the bound on what a bundle may unpack to (64 MiB).
    benchArchive(work, 500, 32 * 1024);
    benchArchive(work, 2000, 32 * 1024);
    fs::remove_all(work);
    return 0;
}
