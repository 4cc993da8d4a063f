// libFuzzer harness for pictures as the engine decodes them: a texture from
// an encoded file's bytes (PNG, JPEG), sized from its header and refused
// there when a side is over the cap, then decoded and premultiplied as its
// first draw would; and the check that judges a downloaded picture (decoded
// to be sure, with the promotion images' cap). Every input must give a
// picture of the size its header gave, or no picture and a log line.
//
//   ./tamiro fuzz picture SECONDS      (README: "Fuzzing")

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assets/PictureCheck.h"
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
    if (RefPtr<Texture2D> texture(Texture2D::createFromMemory(data, size, "fuzz.png")); texture) {
        const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        if (w <= 0 || h <= 0 || w > Texture2D::getMaxSide() || h > Texture2D::getMaxSide()) std::abort();
        const size_t bytes = texture->getPixels().size();
        if (bytes != 0 && bytes != size_t(w) * size_t(h) * 4) std::abort();
    }
    std::string why;
    isUsablePicture(std::string(reinterpret_cast<const char*>(data), size), 1024, &why);
    AutoreleasePool::current().drain();
    return 0;
}
