// Peak memory of loading hostile files: a 32 KB PNG that claims 16000 x 16000
// pixels (1 GB decoded), the same picture as an atlas page, a 200 KB WAV at
// 1 Hz (resampled, close to a gigabyte) and one of no channels, each through
// the loader the app uses. Each should be refused from its header at a few
// megabytes. Run one case per process to read its peak with /usr/bin/time -v:
//
//   /usr/bin/time -v build/bench/bench/bench_hostile_files png|atlas|wav-1hz|wav-0ch [virtual|device]
//
// With no arguments every case runs in this process and the peak resident size is printed after each.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/assets/TextureCache.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/spine/Atlas.h"
#include "engine/tests/support/wav_file.h"

using namespace engine;

namespace {

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

/// Loads one case; true when it was refused.
bool load(const std::string& which, const std::string& dir) {
    FileUtils& files = FileUtils::getInstance();
    if (which == "png") return TextureCache::getInstance().addImage("hostile/huge.png") == nullptr;
    if (which == "atlas")
        return spine::Atlas::createFromText("\nhuge.png\nsize: 16000,16000\nr\n  xy: 0, 0\n  size: 4, 4\n",
                                            "hostile/", "huge.atlas") == nullptr;
    const std::string path = dir + which + ".wav";
    files.writeStringToFile(
        which == "wav-1hz" ? audiotest::wav({.rate = 1}, 200 * 1024) : audiotest::wav({.channels = 0}, 4410),
        path);
    return AudioPlayer::play2d(path) == AudioPlayer::INVALID_AUDIO_ID;
}

}  // namespace

int main(int argc, char** argv) {
    setLogToStderr(false);
    FileUtils& files = FileUtils::getInstance();
    files.setSearchRoots({TAMIRO_SOURCE_DIR "/engine/tests/data"});
    const std::string dir = "/tmp/bench-hostile-" + std::to_string(::getpid()) + "/";
    files.createDirectory(dir);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (argc > 2 && std::string(argv[2]) == "device")
        audio::useDeviceBackend();
    else
        audio::useVirtualBackend();
    int status = 0;
    for (const char* which : {"png", "atlas", "wav-1hz", "wav-0ch"}) {
        if (argc > 1 && argv[1] != std::string(which)) continue;
        const bool refused = load(which, dir);
        std::printf("%-8s %s on the %s backend; peak resident %ld MB\n", which,
                    refused ? "refused" : "LOADED", audio::backendName(), peakMegabytes());
        status |= refused ? 0 : 1;
        AutoreleasePool::current().drain();
    }
    audio::shutdown();
    for (const std::string& name : files.listFiles(dir)) files.removeFile(dir + name);
    ::rmdir(dir.c_str());
    return status;
}
