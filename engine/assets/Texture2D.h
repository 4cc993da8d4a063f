#pragma once
// An image in memory: size known without a GL context, RGBA8 pixels kept
// (premultiplied alpha, first row = top of the image) until the renderer
// uploads them. Textures made by the GPU (render targets) have no pixels.
//
// A picture read from a file is decoded when it loads only where something
// draws (a window says so); elsewhere (tests, headless runs) its size comes
// from its header and its pixels are decoded when first asked for, by the
// renderer's upload at the first draw, so a run that never draws never pays
// for decoding and premultiplying.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Texture2D : public Ref {
public:
    /// Decodes an image asset (or file, for an absolute name) read through FileUtils; null and a log line
    /// when it cannot.
    static Texture2D* createFromFile(const std::string& path);
    /// Decodes an encoded image held in memory; name is only used in the log line when it cannot.
    static Texture2D* createFromMemory(const unsigned char* data, size_t size, const std::string& name);
    /// Wraps straight-alpha RGBA8 pixels (premultiplied on the way in).
    static Texture2D* createFromPixels(int width, int height, const uint8_t* rgba,
                                       bool premultiplied = false);
    /// An empty texture of a size, for render targets (the renderer allocates the GL side).
    static Texture2D* createRenderTarget(int width, int height);

    /// Largest width or height a decoded image may have (4096 unless the window's renderer allows another
    /// figure): a bigger picture cannot be drawn, and its pixels could take gigabytes, so it is refused
    /// from its header before anything is decoded.
    static int getMaxSide();
    static void setMaxSide(int pixels);
    /// Whether pictures read from files are decoded as they load (true) or at their first use (false,
    /// the default). A window sets true, so that no frame it shows pays for a decode.
    static void setDecodeOnLoad(bool now);

    bool init() { return true; }
    bool initWithPixels(int width, int height, const uint8_t* rgba, bool premultiplied);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }
    /// RGBA8 premultiplied pixels, decoded now if they were not yet; empty for render targets and for a
    /// picture whose data turned out not to decode (logged once).
    const std::vector<uint8_t>& getPixels() const;
    /// False while a picture's pixels wait for their first use.
    bool isDecoded() const { return encoded_.empty(); }
    /// Replaces the pixels (same size); the renderer re-uploads them.
    void updatePixels(const uint8_t* rgbaPremultiplied);
    bool isRenderTarget() const { return renderTarget_; }
    const std::string& getPath() const { return path_; }
    /// The asset name the texture cache knows it by ("" for textures made in code); sprites report it in
    /// dumps.
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

    /// GL texture name, owned by the renderer (0 = not uploaded yet).
    uint32_t glName = 0;
    /// Bumped whenever pixels change, so the renderer knows to upload again.
    uint32_t revision = 0;
    /// Set by the renderer when it uploads, released with the texture.
    void (*glRelease)(uint32_t name) = nullptr;

    ~Texture2D() override;

private:
    /// Decodes and premultiplies the encoded picture into pixels_, and lets the encoded bytes go.
    void decode() const;

    int width_ = 0, height_ = 0;
    // Decoding on first use fills pixels_ from encoded_ in a const getter.
    mutable std::vector<uint8_t> pixels_;
    mutable std::vector<unsigned char> encoded_;
    bool renderTarget_ = false;
    std::string path_;
    std::string name_;
};

}  // namespace engine
