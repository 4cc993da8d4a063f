#pragma once
// An image: its size known without a GL context, its RGBA8 pixels
// (premultiplied alpha, first row = top of the image) on the CPU only for as
// long as something needs them there.
//
// A picture read from a file is decoded when it loads only where something
// draws (a window says so); elsewhere (tests, headless runs) its size comes
// from its header and its pixels are decoded when first asked for, by the
// renderer's upload at the first draw, so a run that never draws never pays
// for decoding and premultiplying.
//
// Who keeps pixels, and why:
// - A picture read from an asset has a source, the asset: the renderer drops
//   its CPU copy once it has uploaded it, and getPixels() reads and decodes
//   the asset again whenever the pixels are wanted (a new GL context, a
//   reader).
// - A texture made from pixels in code, or decoded from bytes in memory,
//   keeps them (nothing else could make them again), unless its maker gives a
//   function that makes them anew (setPixelSource), as labels do: then it is
//   dropped after upload like a picture's.
// - setKeepPixels(true) keeps the CPU copy of any texture, for a reader that
//   needs it while it lives; false lets it go again.
// - Render targets have no CPU pixels: what is drawn on them lives on the GPU
//   (a canvas that must outlive its context reads its pixels back itself).
//
// Which parts of its pixels are opaque is worked out whenever they are at hand
// and kept, so that drawing can leave out what an opaque picture hides.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Texture2D : public Ref {
public:
    /// Makes a texture's premultiplied RGBA8 pixels (width x height x 4 bytes) again; false when it cannot.
    using PixelSource = std::function<bool(std::vector<uint8_t>& pixels)>;

    /// Decodes an image asset (or file, for an absolute name) read through FileUtils, which stays its
    /// source; null and a log line when it cannot.
    static Texture2D* createFromFile(const std::string& path);
    /// Decodes an encoded image held in memory; name is only used in the log line when it cannot. It has
    /// no source: its pixels stay once decoded.
    static Texture2D* createFromMemory(const unsigned char* data, size_t size, const std::string& name);
    /// Wraps straight-alpha RGBA8 pixels (premultiplied on the way in); it keeps them.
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
    /// Bytes of pixels all live textures hold on the CPU.
    static size_t getCpuPixelBytes();

    bool init() { return true; }
    bool initWithPixels(int width, int height, const uint8_t* rgba, bool premultiplied);

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return {float(width_), float(height_)}; }

    // --- the CPU copy -------------------------------------------------------------
    /// RGBA8 premultiplied pixels: decoded now if they were not yet, made again from the source if they
    /// were dropped; empty for render targets and for a picture whose data turned out not to decode
    /// (logged once).
    const std::vector<uint8_t>& getPixels() const;
    /// False while a picture's pixels wait for their first use.
    bool isDecoded() const { return encoded_.empty(); }
    /// Bytes of the encoded picture held until then.
    size_t getEncodedBytes() const { return encoded_.size(); }
    /// True while the CPU copy is there (without making it).
    bool hasPixels() const { return !pixels_.empty(); }
    /// Drops the CPU copy when the texture can make it again and nobody asked to keep it (the renderer
    /// calls it once the pixels are on the GPU); true when they are gone.
    bool releasePixels();
    /// True when a dropped CPU copy can be made again (the texture has a source).
    bool canReloadPixels() const { return bool(source_); }
    /// Where the pixels come from again once dropped (null: nowhere, so they are kept).
    void setPixelSource(PixelSource source) { source_ = std::move(source); }
    /// Keeps the CPU copy (making it if it was dropped) while on; off lets the renderer drop it again.
    void setKeepPixels(bool keep);
    bool keepsPixels() const { return keep_ || !source_; }
    /// Replaces the pixels (same size) and keeps them; the renderer uploads them again. The texture no
    /// longer has a source: its pixels are the caller's now.
    void updatePixels(const uint8_t* rgbaPremultiplied);

    // --- what is opaque ---------------------------------------------------------------
    /// The largest axis-aligned rectangle inside rect (pixels, origin top-left, y down) whose pixels are
    /// all opaque, on a grid of kOpaqueCell pixels (so it may be somewhat smaller than the opaque area);
    /// empty when none is known (render targets, pictures not decoded yet, pictures with holes
    /// everywhere). Answers are kept per rect until the pixels change, so asking again every frame costs
    /// a look-up.
    Rect opaqueRectInside(const Rect& rect) const;
    static constexpr int kOpaqueCell = 8;
    /// Up to kMaxHoles wholly transparent (alpha 0) rectangles inside rect that do not overlap, each of at least
    /// kMinHoleArea pixels, biggest first: the biggest there is, then the biggest in what is left around
    /// it, and so on (a frame's windows, the gaps between a scene's cut-out shapes). Returns how many, into
    /// holes (room for kMaxHoles). Kept per rect like the answers above.
    size_t transparentHolesInside(const Rect& rect, Rect* holes) const;
    static constexpr size_t kMaxHoles = 16;
    static constexpr float kMinHoleArea = 32 * 32;
    /// rect (pixels) less the texel that linear filtering mixes in beyond each of its edges, on every side
    /// where the texture goes on (at its own edges the sampler clamps); empty when nothing is left. What
    /// is known of pixels in rect holds for what is drawn of this rest.
    Rect sampledInside(const Rect& rect) const;
    /// For render targets, whose pixels only their owner knows: all of them are opaque now (or no longer).
    void setKnownOpaque(bool opaque) { allOpaque_ = opaque && renderTarget_; }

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
    /// Replaces the pixels, keeps the count of CPU bytes and measures what is opaque.
    void setPixels(std::vector<uint8_t>&& pixels) const;
    void measureOpacity() const;
    /// The largest rectangle of marked cells wholly inside rect (texture pixels).
    Rect cellRectInside(const std::vector<bool>& cells, const Rect& rect) const;
    /// cellRectInside of the opaque cells, through the kept answers.
    Rect keptOpaqueRectInside(const Rect& rect) const;

    int width_ = 0, height_ = 0;
    // Decoding on first use, or making the pixels again, fills pixels_ in a const getter.
    mutable std::vector<uint8_t> pixels_;
    mutable std::vector<unsigned char> encoded_;
    mutable bool broken_ = false;  // the data did not decode (told once)
    PixelSource source_;
    bool keep_ = false;
    bool renderTarget_ = false;
    // One flag per kOpaqueCell x kOpaqueCell cell, rows from the top: every pixel of it opaque. A picture
    // without any transparency (a JPEG) keeps only allOpaque_.
    mutable std::vector<bool> opaqueCells_;
    mutable std::vector<bool> clearCells_;  // every pixel of the cell transparent (empty: none is)
    mutable int cellsWide_ = 0, cellsHigh_ = 0;
    struct RectHash {
        size_t operator()(const Rect& r) const;
    };
    // A rect that changes all the time (a picture scrolled through its rect) must not grow these for ever.
    static constexpr size_t kMaxKeptAnswers = 256;
    // Answers given so far (a sprite asks for its frame's rect every frame), dropped when the pixels change.
    mutable std::unordered_map<Rect, Rect, RectHash> cellAnswers_;
    mutable std::unordered_map<Rect, std::vector<Rect>, RectHash> holeAnswers_;
    mutable bool allOpaque_ = false;
    std::string path_;
    std::string name_;
};

}  // namespace engine
