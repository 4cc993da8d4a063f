// libFuzzer harness for the plist sheet loader: XML property-list parsing,
// geometry strings and frame building (formats 0-3) on arbitrary bytes.
//
//   ./tamiro fuzz plist SECONDS      (README: "Fuzzing")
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
