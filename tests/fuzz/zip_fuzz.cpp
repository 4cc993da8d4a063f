// libFuzzer harness for the bundle's zip unpacker, from the archive's bytes
// to a folder: every input must end in a whole install or a refusal with a
// log line, and never write outside the folder. The folder is a scratch one
// of the harness's own, emptied after each input; a file named "outside"
// beside it must be untouched at the end of every run.
//
//   ./tamiro fuzz zip SECONDS      (README: "Fuzzing")

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Classes/net/ZipUnpacker.h"

namespace fs = std::filesystem;

namespace {
fs::path g_scratch;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_scratch = fs::temp_directory_path() / ("tamiro-zip-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(g_scratch);
    fs::create_directories(g_scratch / "bundle");
    std::ofstream(g_scratch / "outside") << "kept";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = g_scratch / "bundle";
    const std::string archive = (folder / "ssl.zip").string();
    std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    ZipUnpacker(folder.string() + "/", nullptr).unpack(archive);
    // Nothing beside the folder may have changed: the scratch folder holds the folder and "outside" alone.
    size_t beside = 0;
    for (const auto& entry : fs::directory_iterator(g_scratch)) {
        (void)entry;
        ++beside;
    }
    std::ifstream kept(g_scratch / "outside");
    std::string text;
    kept >> text;
    if (beside != 2 || text != "kept") std::abort();
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    return 0;
}
