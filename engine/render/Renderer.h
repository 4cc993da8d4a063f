#pragma once
// The OpenGL ES 2.0 renderer: one batcher for the whole engine.
//
// Nodes hand it quads in node space with their world transform; it applies
// the transform and the projection on the CPU and appends the corners to one
// preallocated vertex array. Quads that share texture, shader and blend
// function go out in one draw call. A change of texture or blend opens a new
// run of the pending draws rather than flushing: a later quad may join an
// earlier run of its kind when nothing queued after that run overlaps it on
// the screen (so drawing it earlier shows the same picture), which keeps a
// screen whose pictures alternate between two pages at one call per page.
// Anything else that changes GL state (clipping, targets) flushes every run;
// content clipped by one sprite's mask is masked in its own shader instead
// (beginMaskedContent), so it batches like any other quad.
// Colour rectangles use a 1x1 white texture so they batch with sprites. Every colour
// is premultiplied alpha, like every texture. On a target cleared opaque,
// additive quads go into the premultiplied batch with alpha 0 (the same sum).
//
// The renderer does not make a GL context: a window (SDL2) or an offscreen
// context makes one current, creates the renderer in it and tells it which
// framebuffer is the screen (setDefaultSurface). One renderer is live at a
// time; getCurrent() is how render textures find it outside the draw pass.
//
// A phone takes the GL context away whenever the app goes to the background
// or the screen turns. The host then says contextLost() (every GL name is
// dropped, nothing is drawn) and, with a new context current,
// contextRestored(): shaders and buffers are made again, every texture that
// was on the GPU is uploaded again from the pixels it kept or, where it let
// them go, decoded again from its asset, render targets are made again and
// their owners redraw them (addRestoreListener). The next frame looks as the
// last one before the loss.
//
//   // in a window's GLES2 context (request 8 stencil bits for clipping nodes):
//   renderer.init();
//   renderer.setDefaultSurface({0, drawableWidth, drawableHeight, false, true});
//   Director::getInstance()->setRenderHook([&](Scene* s) { renderer.render(s); });

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Types.h"
#include "engine/render/Quad.h"
#include "engine/scene/CullPass.h"

namespace engine {

class Node;
class Scene;
class Texture2D;

class Renderer {
public:
    /// Quads of one batch at most (16-bit indices: 4 corners each).
    static constexpr size_t kMaxQuads = 16384;
    /// Quads of one batch of quads alone at most where the driver takes 32-bit indices (GLES 3, or
    /// OES_element_index_uint): a scene of 100,000 sprites on two sheets draws in two calls. The vertex
    /// array grows towards it only when a frame needs it.
    static constexpr size_t kMaxBigQuads = 131072;
    /// Vertices of one batch at most (what 16-bit indices reach), and triangle indices.
    static constexpr size_t kMaxVertices = kMaxQuads * 4;
    static constexpr size_t kMaxIndices = kMaxVertices * 3;
    /// Nested clipping levels (one stencil bit each).
    static constexpr int kMaxClipDepth = 8;

    struct Stats {
        int drawCalls = 0;
        int quads = 0;
        /// Triangles submitted (a quad counts 2).
        int triangles = 0;
        /// Pixels the submitted triangles cover, each clipped to its target's viewport, in screenfuls (the
        /// default surface's show-all rectangle); counted only while setCountCoverage(true), as a bench's
        /// measure of what the rasteriser is asked to fill.
        double screenfuls = 0;
    };

    /// Where drawing goes: a framebuffer, its pixel size, and whether its first row is the picture's top
    /// (offscreen buffers and render textures: then pixels read back and textures sampled need no flip).
    struct Surface {
        uint32_t framebuffer = 0;
        int width = 0, height = 0;
        bool topRowFirst = false;
        bool hasStencil = false;
        /// The buffers keep their contents from one frame to the next (a framebuffer object). A window's
        /// swapped buffers come back undefined, so their stencil is cleared with every frame.
        bool keepsContents = false;
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles the shaders and allocates the buffers in the current GL context; false (and a log line)
    /// when the context cannot run them. Makes this the current renderer.
    bool init();
    /// The live renderer, or null (headless).
    static Renderer* getCurrent();
    /// The live renderer, or the one makeOnDemand() makes when none is live yet (a headless host makes its
    /// GL context only once something must really be drawn); null when there is none either way.
    static Renderer* obtain();
    /// How obtain() gets a renderer when none is live (null: it does not). The host that sets it clears it
    /// before its context goes.
    static void setMakeOnDemand(std::function<Renderer*()> make);

    /// The GL context is gone: every name this renderer and the textures held is dropped without a GL call;
    /// until contextRestored() frames and render-texture drawing do nothing.
    void contextLost();
    /// A new context is current: makes everything again as described above. False (still lost, with a
    /// log line) when the new context cannot run the shaders.
    bool contextRestored();
    bool isContextLost() const { return lost_; }
    /// Runs onRestored after every contextRestored(), once the textures are back (render textures redraw
    /// their content); the id removes it.
    static int addRestoreListener(std::function<void()> onRestored);
    static void removeRestoreListener(int id);
    /// Number of textures on the GPU.
    size_t getTextureCount() const { return uploaded_.size(); }

    /// The surface render() draws on (the window's framebuffer or an offscreen one).
    void setDefaultSurface(const Surface& surface);
    const Surface& getDefaultSurface() const { return default_; }

    /// One frame: clears the default surface to black, projects the design size (the director's visible
    /// size) into its show-all rectangle, draws the scene and flushes.
    void render(Scene* scene);
    /// Same for any node (drawn with its ancestors' transform) over a clear colour; no node draws nothing.
    void renderNode(Node* node, const Color4F& clear);
    /// The show-all rectangle (x, y from the bottom-left, width, height) of a design size in a surface.
    static Rect showAllViewport(const Size& design, int surfaceWidth, int surfaceHeight);

    // --- batching ----------------------------------------------------------------
    /// Appends quads (node space, premultiplied colours); null texture = white.
    void drawQuads(const AffineTransform& world, Texture2D* texture, const Quad* quads, size_t count,
                   const BlendFunc& blend);
    /// Appends indexed triangles (node-space vertices, premultiplied colours; indices into vertices) to the
    /// same batch as quads: with the texture and blend of the quads around them they share one draw call.
    /// Null texture = white. At most kMaxVertices vertices per call.
    void drawTriangles(const AffineTransform& world, Texture2D* texture, const QuadVertex* vertices,
                       size_t vertexCount, const uint16_t* indices, size_t indexCount, const BlendFunc& blend);
    /// The same with two colours per vertex (tint black): pixel = texture × light + (texture alpha −
    /// texture) × dark. Such triangles batch only with each other.
    void drawTwoColorTriangles(const AffineTransform& world, Texture2D* texture, const TwoColorVertex* vertices,
                               size_t vertexCount, const uint16_t* indices, size_t indexCount,
                               const BlendFunc& blend);
    /// Appends a solid rectangle in node space; colour is straight alpha.
    void drawColorRect(const AffineTransform& world, const Rect& rect, const Color4B& color,
                       const BlendFunc& blend);
    /// Sends the pending batch to GL.
    void flush();

    // --- render targets ------------------------------------------------------------
    /// Makes the texture's framebuffer the target until popTarget, projecting its pixel size 1:1. The
    /// texture must be a render target; false (nothing changes) when it cannot be made.
    bool pushTarget(Texture2D* target);
    /// Goes back to the target before the last pushTarget().
    void popTarget();
    /// Clears the current target (the whole of it) to a colour given straight alpha.
    void clearTarget(const Color4F& color);
    /// RGBA8 pixels of the current target, first row = top (premultiplied as drawn).
    std::vector<uint8_t> readTargetPixels();
    /// RGBA8 pixels of a render-target texture, first row = top; empty if it was never drawn.
    std::vector<uint8_t> readTexturePixels(Texture2D* target);

    // --- clipping --------------------------------------------------------------------
    /// Starts a clipping level: what is drawn until endClipMask() marks the mask (nothing is shown);
    /// alphaThreshold < 1 keeps only fragments with alpha above it. False when the surface has no
    /// stencil or the levels are used up; then the caller draws its content unclipped and calls nothing else.
    bool beginClip(bool inverted, float alphaThreshold);
    /// Starts a clipping level that is the rectangle rect (node space, drawn with world) alone, where its
    /// edges fall on whole pixels of the target and world does not turn it: the scissor clips, so no mask is
    /// drawn and the stencil is not touched; end it with endClip(). False when it cannot be (nothing
    /// started): then the caller clips through beginClip().
    bool beginClipRect(const AffineTransform& world, const Rect& rect);
    /// Ends the mask; content drawn until endClip() appears only inside it (outside when inverted).
    void endClipMask();
    /// Ends the innermost clipping level; content is unclipped by it again.
    void endClip();
    /// True between beginClip() and endClipMask().
    bool isDrawingMask() const { return maskPass_; }
    /// Content clipped by one quad of a mask texture (a sprite as a clipping node's stencil) without the
    /// stencil: until endMaskedContent() every quad drawn keeps only the fragments inside the mask quad
    /// (mask corners in node space, drawn with maskWorld) whose mask alpha (times the quad's vertex alpha)
    /// is above alphaThreshold (< 1), the same fragments the stencil would keep. Such quads batch by their
    /// texture and the mask's, so clipping levels of one mask sheet need no flush between them. False
    /// (nothing started) where it cannot be: then the caller clips through beginClip().
    bool beginMaskedContent(const AffineTransform& maskWorld, Texture2D* maskTexture, const Quad& maskQuad,
                            float alphaThreshold);
    void endMaskedContent();
    /// Whether beginMaskedContent() may start (on by default; off, clipping nodes use the stencil).
    void setMaskedContent(bool on) { maskedContentOn_ = on; }

    // --- leaving out what cannot be seen (engine/scene/CullPass.h) -------------------
    /// The cull pass whose findings apply to what is drawn now: render()'s own, on the screen's target
    /// (0 elsewhere: render targets, renderNode, frames the pass was not run for).
    uint32_t getCullPass() const { return targets_.size() == 1 ? cull_.pass : 0; }
    /// A node the pass found hidden was reached: after the dimming layer nothing is drawn darker.
    void passHidden(const Node* node);
    /// Whether render() runs the cull pass (on by default).
    void setCulling(bool on) {
        culling_ = on;
        fruitlessPasses_ = 0;
    }

    // --- textures ----------------------------------------------------------------------
    /// Uploads the texture if it has no GL name yet or its pixels changed; returns its GL name (0 on
    /// failure).
    uint32_t prepareTexture(Texture2D* texture);
    /// Replaces a w x h rectangle at (x, y) (from the top-left) of a texture on the GPU with premultiplied
    /// RGBA8 pixels, first row = top; false (nothing done) when the texture is not uploaded here. Queued
    /// draws that sample other parts of the texture are not disturbed.
    bool updateTextureRegion(Texture2D* texture, int x, int y, int w, int h, const uint8_t* rgba);

    // --- counters ----------------------------------------------------------------------
    /// Draw calls and quads of the last render() / renderNode(), including render-texture drawing since
    /// the frame before it.
    const Stats& getFrameStats() const { return frameStats_; }
    /// Counters since the last frame ended.
    const Stats& getPendingStats() const { return stats_; }
    /// Whether Stats::screenfuls is counted (off by default: it walks every triangle of every batch).
    void setCountCoverage(bool on) { countCoverage_ = on; }
    /// Bytes of the GL textures and render-target buffers this renderer holds.
    size_t getTextureBytes() const { return textureBytes_; }

private:
    struct Program;
    struct Target {
        Surface surface;
        Rect viewport;  // GL window coordinates
        AffineTransform projection;
        int clipDepth = 0;
        bool opaque = false;  // cleared opaque: alpha is 1 everywhere on it
        bool clipInverted[kMaxClipDepth] = {};
        bool clipRectOnly[kMaxClipDepth] = {};  // a level of beginClipRect: scissor only, its stencil bit unused
        Rect maskPixels[kMaxClipDepth];  // where each level's mask drew, to clear its bit after
        // Content clipped by a level shows only inside its mask's bounds: the rasteriser is kept to them.
        bool scissored = false;
        Rect scissor;  // GL window pixels
    };
    struct Batch {
        uint32_t texture = 0;
        const Program* program = nullptr;
        BlendFunc blend;
        float threshold = 1;
        uint32_t mask = 0;  // the mask texture of masked content (texture unit 1)
        bool operator==(const Batch&) const = default;
    };
    /// A run of the pending draws: one draw call when flushed. Runs are drawn in the order they were
    /// opened; the vertices arrive in segments, each belonging to one run.
    struct Run {
        Batch batch;
        bool tinted = false;
    };
    struct Segment {
        uint8_t run = 0;
        bool bounded = false;  // box is known (a segment that is not the last one no longer grows)
        uint32_t firstVertex = 0, firstIndex = 0;  // it ends where the next one starts
        float box[4] = {};    // clip space: min x, min y, max x, max y
    };
    /// Runs and segments pending at most; past them the pending draws are flushed.
    static constexpr int kMaxRuns = 8, kMaxSegments = 32;
    struct TargetFbo {
        uint32_t framebuffer = 0;
        uint32_t stencil = 0;
    };

    bool createGLObjects();
    void forgetGLObjects();
    void bindPipeline();
    /// Attribute pointers for the ordinary or the two-colour vertex layout.
    void setVertexLayout(bool twoColor);
    void beginSurface(const Surface& surface, const Size& design, const Rect& designViewport,
                      const Color4F& clear);
    void applyTarget();
    uint32_t expectedClipBits(const Target& t, int depth) const;
    void applyClipTest();
    /// False when the texture cannot be used (nothing changes then).
    bool setBatch(Texture2D* texture, const BlendFunc& blend, bool twoColor = false);
    /// Makes next the batch being filled: the latest pending run of it when quads may still join that, a
    /// new run otherwise.
    void switchRun(const Batch& next);
    /// Starts a segment of run at the given vertex and index (an index into the quad pattern for quads).
    void openSegment(int run, size_t firstVertex, size_t firstIndex);
    /// One pending run again, of batch_, holding nothing.
    void resetRuns();
    size_t segmentEnd(int s, bool indices) const;
    /// The box of segment s (worked out once it no longer grows).
    const float* segmentBox(int s);
    /// The vertices from firstVertex on were appended to a run drawn before others: when they overlap what
    /// those draw they go into a new run at the end instead.
    void placeAppended(size_t firstVertex, size_t firstIndex);
    /// Draws every pending run, each from its own index range (reordered ones from indices copied in
    /// their run's order).
    void drawRuns();
    /// Moves earlier runs into later ones of their batch where nothing drawn between overlaps them.
    void mergeRuns();
    /// The GL state of one run's draw.
    void applyRun(const Run& run);
    /// Picks the batch for texture and blend (flushing when it changes); false when the texture cannot be
    /// used. zeroAlpha: additive drawn as premultiplied with alpha 0.
    bool selectBatch(Texture2D* texture, const BlendFunc& blend, bool twoColor, bool& zeroAlpha);
    /// Room for vertexCount more vertices and indexCount more indices in an indexed batch (flushing first
    /// when there is none); false when a single call is too big for a batch.
    bool reserveIndexed(size_t vertexCount, size_t indexCount);
    void appendIndices(const uint16_t* indices, size_t indexCount, size_t first, size_t vertexCount);
    /// projection_ x world.
    AffineTransform projected(const AffineTransform& world) const;
    /// True while a dimming layer is folded into what is drawn now with blend (its colour then goes
    /// through darken()). A colour that enters the blend as it is (times one or its own alpha) darkens
    /// with its pixels; one that multiplies what is below, or is not used, is already darkened by what it
    /// meets.
    bool dimming(const BlendFunc& blend) const {
        return dim_ < 1 && targets_.size() == 1 &&
               (blend.src == BlendFunc::kOne || blend.src == BlendFunc::kSrcAlpha);
    }
    template <class Vertex>
    const Vertex* darken(const Vertex* in, size_t count, std::vector<Vertex>& scratch) const;
    void appendVertices(const AffineTransform& m, const QuadVertex* in, size_t count, bool zeroAlpha);
    /// Makes room for more quads in a batch of quads alone, where 32-bit indices allow; false when not.
    bool growQuadBatch();
    /// The 32-bit quad pattern for vertexCapacity_ vertices, in bigIndexBuffer_.
    bool makeBigIndexBuffer();
    void appendQuads(const AffineTransform& m, const Quad* quads, size_t count, bool zeroAlpha);
    /// Masked content: the quads cut down to the mask quad's bounds (in their own space, where they are
    /// upright rectangles of one colour), so that they cover no more than the mask and leave the pieces
    /// beside them free to join their runs; count becomes how many are left. One quad that covers the
    /// whole mask becomes the mask quad itself, in clip space (maskShaped).
    const Quad* fitToMask(const AffineTransform& m, const Quad* quads, size_t& count, bool& maskShaped);
    /// The mask attributes of the vertices from first on, from their clip-space positions (or, for a quad
    /// in the mask's shape, its corners').
    void writeMaskVertices(size_t first, bool maskShaped);
    /// drawQuads() in every case, where the quick path for one quad does not apply.
    void drawQuadsInAnyBatch(const AffineTransform& world, Texture2D* texture, const Quad* quads, size_t count,
                             const BlendFunc& blend);
    /// Turns the pending batch into an indexed one: the quads already in it get their indices written out.
    void beginIndexedBatch();
    void finishFrame();
    /// Adds the pending batch's covered area to stats_.screenfuls.
    void countCoverage();
    static void releaseTexture(uint32_t name);
    uint32_t framebufferFor(Texture2D* target);

    bool ready_ = false;
    bool lost_ = false;
    Surface default_;
    std::vector<Target> targets_;

    std::unique_ptr<Program> textured_, plain_, alphaTest_, twoColor_, masked_;
    uint32_t vertexBuffer_ = 0, indexBuffer_ = 0;
    std::unique_ptr<QuadVertex[]> vertices_;
    size_t vertexCount_ = 0;
    size_t vertexCapacity_ = 0;  // of vertices_: kMaxVertices, more for big batches of quads
    bool bigIndices_ = false;    // the driver takes 32-bit indices
    uint32_t bigIndexBuffer_ = 0;  // the quad pattern in 32-bit indices, for vertexCapacity_ vertices
    size_t batchQuads_ = 0;  // quads among the pending vertices
    // A batch with triangles in it draws from indices written per batch (quads' included); quad-only batches
    // use the fixed quad pattern in indexBuffer_.
    bool batchIndexed_ = false;
    std::vector<uint16_t> quadIndices_;  // the pattern, kept to copy from
    std::unique_ptr<uint16_t[]> indices_;  // made with the first triangles
    size_t indexCount_ = 0;
    uint32_t dynamicIndexBuffer_ = 0;
    // A two-colour batch keeps its vertices here instead (made with the first such triangles).
    bool batchTwoColor_ = false;
    std::unique_ptr<TwoColorVertex[]> darkVertices_;
    bool batchTinted_ = false;  // some corner of the pending batch is not opaque white

    // The pending runs, the segments the vertices arrived in, and the run being filled (batch_). While
    // that is not the last run, what is appended to it must not overlap the runs after it (blockers_).
    Run runs_[kMaxRuns];
    Segment segments_[kMaxSegments];
    int runCount_ = 1, segmentCount_ = 1, run_ = 0;
    bool checkPlacement_ = false;
    // How far a single quad may go into the vertex array without a look at the runs: 0 while placements
    // are checked, what 16-bit indices reach while several runs are pending, the whole array otherwise.
    size_t quadRoom_ = 0;
    void updateQuadRoom();
    float blockers_[4] = {};
    std::unique_ptr<uint16_t[]> runIndices_;  // a reordered flush's indices, made with the first one

    // The batch being filled and the GL state last applied.
    Batch batch_;
    Batch applied_;
    // Set only while a target is being drawn on and the context is there (null otherwise): drawQuads' quick
    // path relies on it.
    Texture2D* batchTexture_ = nullptr;
    AffineTransform projection_;

    // Masked content (beginMaskedContent): a second attribute array beside vertices_, index for index, filled
    // only for masked vertices and uploaded only when a flush holds some.
    struct MaskVertex {
        float u, v;    // in the mask texture
        float s, t;    // across the mask quad: 0..1 inside it
        float alpha;   // the mask quad's vertex alpha
    };
    bool maskedContentOn_ = true;
    bool masking_ = false;
    bool batchMasked_ = false;   // masked vertices are pending
    bool maskArrays_ = false;    // the mask attribute arrays are enabled
    uint32_t maskBuffer_ = 0;
    std::unique_ptr<MaskVertex[]> maskVertices_;
    uint32_t maskTexture_ = 0;
    float maskedThreshold_ = 0, maskAlpha_ = 1;
    AffineTransform clipToMaskQuad_;  // clip space to (s, t)
    AffineTransform maskQuadToUv_;    // (s, t) to the mask texture
    Vec2 maskCorners_[4];             // the mask quad in clip space
    Vec2 maskUVs_[4];                 // and its texture coordinates
    std::vector<Quad> fittedQuads_;

    // While a mask is drawn: its bounds in clip space, so the stencil bit is cleared only there after.
    bool maskPass_ = false;
    float maskThreshold_ = 1;
    float maskMinX_ = 0, maskMinY_ = 0, maskMaxX_ = 0, maskMaxY_ = 0;

    RefPtr<Texture2D> white_;
    // Uploaded textures by GL name, with the pixel revision uploaded.
    struct Uploaded {
        Texture2D* texture;
        uint32_t revision;
        size_t bytes;  // what the GL side holds for it (its colour, and a render target's stencil)
    };
    std::unordered_map<uint32_t, Uploaded> uploaded_;
    std::unordered_map<uint32_t, TargetFbo> framebuffers_;  // by colour texture name

    Stats stats_, frameStats_;
    bool countCoverage_ = false;

    // The frame's cull pass: what it found, whether to run it, and how many frames in a row it found
    // nothing (a scene where nothing hides anything is checked again only now and then).
    CullPass::Result cull_;
    bool culling_ = true;
    int fruitlessPasses_ = 0;
    const Scene* culledScene_ = nullptr;  // compared only, never followed
    float dim_ = 1;  // colours of what is drawn on the screen are darkened by this while it is below 1
    std::vector<Quad> dimQuads_;
    std::vector<QuadVertex> dimVertices_;
    std::vector<TwoColorVertex> dimTwoColor_;
    size_t textureBytes_ = 0;
    // The default surface's stencil is all zero: every clipping level cleared its bit where its mask drew,
    // so the next frame need not clear it (on a software rasteriser that clear is most of a quiet frame).
    bool stencilClean_ = false;
};

}  // namespace engine
