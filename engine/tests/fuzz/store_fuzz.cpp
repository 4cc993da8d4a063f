// libFuzzer harness for the store's file: the bytes of a damaged (or
// hand-made) SQLite file are opened by the store as it opens its file at the
// app's start. Every input must give a store that answers reads with stored
// values or defaults, takes writes and flushes them, whether it kept the file
// or moved it aside and started empty.
//
//   ./tamiro fuzz store SECONDS      (README: "Fuzzing")

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/store/UserDefault.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
fs::path g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    g_folder = fs::temp_directory_path() / ("tamiro-store-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(g_folder);
    UserDefault::setFilePath((g_folder / "UserDefault.sqlite").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const auto& entry : fs::directory_iterator(g_folder)) fs::remove_all(entry.path());
    std::ofstream(g_folder / "UserDefault.sqlite", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    UserDefault* store = UserDefault::getInstance();
    for (const char* key : {"isCheckPrivacy", "is_korean", "isBackSound", "gameKey", "popup_index",
                            "interval_popup_time", "popup_setting_time", "current_ssl_version"}) {
        store->getBoolForKey(key, true);
        store->getIntegerForKey(key, -1);
        store->getFloatForKey(key, -1);
        store->getDoubleForKey(key, -1);
        store->getStringForKey(key, "0");
    }
    store->setBoolForKey("isBackSound", false);
    store->setStringForKey("current_ssl_version", "7");
    store->flush();
    // A store that kept its file reads back what it wrote; one that could not write answers from memory.
    if (store->getBoolForKey("isBackSound", true) || store->getStringForKey("current_ssl_version") != "7")
        std::abort();
    UserDefault::destroyInstance();
    return 0;
}
