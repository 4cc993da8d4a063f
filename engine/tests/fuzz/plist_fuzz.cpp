// libFuzzer harness for the plist sheet loader: XML property-list parsing,
// geometry strings and frame building (formats 0-3) on arbitrary bytes.
//
// Not part of the CMake build (it needs clang's libFuzzer). To build and run:
//
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMIRO_TESTS=OFF \
//         -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
//         -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
//   ninja -C build/fuzz engine
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. -isystem /usr/include/stb \
//         engine/tests/fuzz/plist_fuzz.cpp build/fuzz/libengine.a \
//         $(pkg-config --libs sdl2 SDL2_ttf SDL2_mixer egl glesv2 libcurl sqlite3 pugixml minizip zlib
//         libpng) \ -lpthread -o build/fuzz/plist_fuzz
//   mkdir -p build/fuzz/corpus && cp engine/tests/data/sprites/*.plist
//   engine/tests/data/sprites/broken/*.plist \
//         engine/tests/data/sprites/fuzz_seeds/* build/fuzz/corpus/
//   build/fuzz/plist_fuzz -max_total_time=60 -max_len=16384 -dict=engine/tests/fuzz/plist.dict
//   build/fuzz/corpus
//
// Every input must end in a loaded sheet or a log line; a crash, leak or
// sanitizer report is a bug.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

using namespace engine;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Geometry strings straight from the input.
    Vec2 p;
    Size s;
    Rect r;
    parsePointString(text, p);
    parseSizeString(text, s);
    parseRectString(text, r);

    // The whole sheet path, with a texture given so no file is read.
    static RefPtr<Texture2D> texture = Texture2D::createRenderTarget(64, 64);
    SpriteFrameCache& cache = SpriteFrameCache::getInstance();
    if (cache.addSpriteFramesWithData(text, "fuzz.plist", texture.get())) {
        // Touch what a sprite would read of every frame.
        for (const char* name : {"a.png", "hero.png", "rot.png"})
            if (SpriteFrame* f = cache.findSpriteFrame(name)) f->getUVs();
    }
    cache.removeSpriteFrames();
    AutoreleasePool::current().drain();
    return 0;
}
