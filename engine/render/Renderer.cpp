#include "engine/render/Renderer.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/assets/Texture2D.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/Allocator.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Set by a successful init() and cleared when that renderer is destroyed; it does not own the
// object. releaseTexture() depends on it because its callback receives only a GL name.
Renderer* g_current = nullptr;
constexpr BlendFunc kPremultiplied = BlendFunc::alphaPremultiplied();

// A static inside a function is built on first use, so a factory can be registered even while
// other globals are still being constructed.
std::function<Renderer*()>& makeOnDemand() {
    static std::function<Renderer*()> make;
    return make;
}

struct RestoreListener {
    int id;
    std::function<void()> onRestored;
};
std::vector<RestoreListener>& restoreListeners() {
    static std::vector<RestoreListener> listeners;
    return listeners;
}

constexpr GLuint kAttrPosition = 0, kAttrTexCoord = 1, kAttrColor = 2, kAttrDark = 3, kAttrMask = 4,
                 kAttrMaskAlpha = 5;

// Every fragment shader starts with this: high precision where the GPU has it.
const char* kFragmentPrecision = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
)";

// Positions arrive in clip space (the projection is applied on the CPU with the world transform).
const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Texture and corner colour are both premultiplied, so their plain product is premultiplied too: a
// corner of (128, 128, 128, 128) fades the texel to about half in all four channels.
const char* kFragmentShader = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// Batches whose every corner is opaque white (untinted sprites, the common case) skip the colour
// varying: on a software rasteriser that is a real share of the per-triangle setup cost.
const char* kPlainVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

// Gives the same result as the coloured shader only when every corner is 255 in all four bytes,
// which flush() checks through batchTinted_.
const char* kPlainFragmentShader = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(u_texture, v_texCoord);
}
)";

// Two-colour tint, premultiplied: the light colour where the texture is light, the dark colour where it
// is dark, over the texture's coverage (t.a − t.rgb is the premultiplied (1 − texture) part).
const char* kTwoColorVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute vec4 a_dark;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec3 v_dark;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
    v_dark = a_dark.rgb;
}
)";

const char* kTwoColorFragmentShader = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec3 v_dark;
void main() {
    vec4 t = texture2D(u_texture, v_texCoord);
    gl_FragColor = vec4(t.rgb * v_color.rgb + (t.a - t.rgb) * v_dark, t.a * v_color.a);
}
)";

// Clipping masks: fragments at or below the threshold leave no mark in the stencil.
const char* kAlphaTestFragmentShader = R"(
uniform sampler2D u_texture;
uniform float u_alphaThreshold;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    vec4 c = texture2D(u_texture, v_texCoord) * v_color;
    if (c.a <= u_alphaThreshold) discard;
    gl_FragColor = c;
}
)";

// Content clipped by one mask quad without the stencil: a fragment is kept where the stencil would have
// been marked, inside the mask quad and where the mask's alpha (times its vertex alpha, as the mask pass's
// alpha test sees it) is above the threshold. a_mask carries the mask texture's coordinate and the position
// across the mask quad (0..1 inside), both affine in the screen position like the mask pass's own.
const char* kMaskedVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute vec4 a_mask;
attribute float a_maskAlpha;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec4 v_mask;
varying float v_maskAlpha;
void main() {
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
    v_mask = a_mask;
    v_maskAlpha = a_maskAlpha;
}
)";

const char* kMaskedFragmentShader = R"(
uniform sampler2D u_texture;
uniform sampler2D u_mask;
uniform float u_alphaThreshold;
varying vec2 v_texCoord;
varying vec4 v_color;
varying vec4 v_mask;
varying float v_maskAlpha;
void main() {
    if (v_mask.z < 0.0 || v_mask.z > 1.0 || v_mask.w < 0.0 || v_mask.w > 1.0) discard;
    if (texture2D(u_mask, v_mask.xy).a * v_maskAlpha <= u_alphaThreshold) discard;
    gl_FragColor = texture2D(u_texture, v_texCoord) * v_color;
}
)";

// GL joins the two strings into one source, and a vertex shader gets an empty first part because
// only fragment shaders lack a default float precision in GLES2. Returns 0 after logging the
// compiler's message; otherwise the caller owns the shader.
GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    const char* parts[] = {type == GL_FRAGMENT_SHADER ? kFragmentPrecision : "", source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
        log("Renderer: shader does not compile: %s", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

/// Area of the convex polygon p (n corners, clip space) inside box (min x, min y, max x, max y).
double clippedArea(const float (*p)[2], int n, const float* box) {
    float a[16][2], b[16][2];
    std::memcpy(a, p, sizeof(float) * 2 * size_t(n));
    // One edge of the square at a time: keep what lies on its inner side (Sutherland-Hodgman).
    for (int edge = 0; edge < 4 && n > 0; ++edge) {
        const int axis = edge / 2;
        const bool upper = edge % 2 == 0;  // x <= max, x >= min, y <= max, y >= min
        const float limit = upper ? box[2 + axis] : box[axis];
        const auto inside = [&](const float* q) { return upper ? q[axis] <= limit : q[axis] >= limit; };
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const float* cur = a[i];
            const float* next = a[(i + 1) % n];
            if (inside(cur)) {
                b[m][0] = cur[0];
                b[m][1] = cur[1];
                ++m;
            }
            if (inside(cur) != inside(next)) {
                const float t = (limit - cur[axis]) / (next[axis] - cur[axis]);
                b[m][0] = cur[0] + t * (next[0] - cur[0]);
                b[m][1] = cur[1] + t * (next[1] - cur[1]);
                ++m;
            }
        }
        n = m;
        std::memcpy(a, b, sizeof(float) * 2 * size_t(n));
    }
    double twice = 0;
    for (int i = 0; i < n; ++i) {
        const float* cur = a[i];
        const float* next = a[(i + 1) % n];
        twice += double(cur[0]) * next[1] - double(next[0]) * cur[1];
    }
    return std::abs(twice) / 2;
}

AffineTransform ortho(float width, float height, bool topRowFirst) {
    // Design (0..w, 0..h) to clip space; a top-first surface stores the picture's top in row 0.
    const float sy = topRowFirst ? -2.f / height : 2.f / height;
    // For a width of 1000, x = 0 lands on -1 and x = 1000 on 2 - 1 = 1. With the top row first, y
    // = height lands on -2 + 1 = -1, which is framebuffer row 0, and y = 0 lands on 1.
    return {2.f / width, 0, 0, sy, -1.f, topRowFirst ? 1.f : -1.f};
}

}  // namespace

struct Renderer::Program {
    GLuint id = 0;
    // Stays -1 for shaders without the uniform, and flush() then skips the upload.
    GLint thresholdLocation = -1;
    float threshold = -1;

    bool build(const char* fragmentSource, const char* vertexSource = kVertexShader) {
        GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
        if (!vs || !fs) {
            if (vs) glDeleteShader(vs);
            if (fs) glDeleteShader(fs);
            return false;
        }
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glBindAttribLocation(id, kAttrPosition, "a_position");
        glBindAttribLocation(id, kAttrTexCoord, "a_texCoord");
        glBindAttribLocation(id, kAttrColor, "a_color");
        glBindAttribLocation(id, kAttrDark, "a_dark");
        glBindAttribLocation(id, kAttrMask, "a_mask");
        glBindAttribLocation(id, kAttrMaskAlpha, "a_maskAlpha");
        glLinkProgram(id);
        glDeleteShader(vs);
        glDeleteShader(fs);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char info[1024] = {};
            glGetProgramInfoLog(id, sizeof info - 1, nullptr, info);
            log("Renderer: shader program does not link: %s", info);
            glDeleteProgram(id);
            id = 0;
            return false;
        }
        glUseProgram(id);
        glUniform1i(glGetUniformLocation(id, "u_texture"), 0);
        const GLint maskLocation = glGetUniformLocation(id, "u_mask");
        if (maskLocation >= 0) glUniform1i(maskLocation, 1);
        thresholdLocation = glGetUniformLocation(id, "u_alphaThreshold");
        return true;
    }
    ~Program() {
        if (id) glDeleteProgram(id);
    }
};

// --- GL objects ----------------------------------------------------------------------

bool Renderer::createGLObjects() {
    textured_ = std::make_unique<Program>();
    plain_ = std::make_unique<Program>();
    alphaTest_ = std::make_unique<Program>();
    twoColor_ = std::make_unique<Program>();
    masked_ = std::make_unique<Program>();
    if (!textured_->build(kFragmentShader) || !plain_->build(kPlainFragmentShader, kPlainVertexShader) ||
        !alphaTest_->build(kAlphaTestFragmentShader) ||
        !twoColor_->build(kTwoColorFragmentShader, kTwoColorVertexShader) ||
        !masked_->build(kMaskedFragmentShader, kMaskedVertexShader)) {
        textured_.reset();
        plain_.reset();
        alphaTest_.reset();
        twoColor_.reset();
        masked_.reset();
        return false;
    }
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glGenBuffers(1, &dynamicIndexBuffer_);
    glGenBuffers(1, &maskBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kMaxQuads * 4 * sizeof(QuadVertex)), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndices_.size() * sizeof(uint16_t)),
                 quadIndices_.data(), GL_STATIC_DRAW);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    bigIndices_ = (version && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3') ||
                  (extensions && std::strstr(extensions, "GL_OES_element_index_uint"));
    // A vertex array grown for big batches before a context loss gets its 32-bit pattern again (or, where
    // the new context has no 32-bit indices, goes back to what 16-bit ones reach).
    if (vertexCapacity_ > kMaxVertices && !(bigIndices_ && makeBigIndexBuffer())) vertexCapacity_ = kMaxVertices;
    resetRuns();
    ready_ = true;
    g_current = this;
    bindPipeline();
    if (glGetError() != GL_NO_ERROR) log("Renderer: GL reported an error while setting up");
    return true;
}

void Renderer::forgetGLObjects() {
    // The names belong to a context that is gone: nothing is deleted, they are only dropped.
    for (std::unique_ptr<Program>* program : {&textured_, &plain_, &alphaTest_, &twoColor_, &masked_}) {
        if (*program) (*program)->id = 0;
        program->reset();
    }
    vertexBuffer_ = indexBuffer_ = dynamicIndexBuffer_ = bigIndexBuffer_ = maskBuffer_ = 0;
    framebuffers_.clear();
    textureBytes_ = 0;
    // What was waiting to be drawn is dropped with the frame it belonged to.
    vertexCount_ = batchQuads_ = indexCount_ = 0;
    batchIndexed_ = batchTinted_ = batchTwoColor_ = batchMasked_ = masking_ = false;
    batch_ = Batch{};
    batchTexture_ = nullptr;
    resetRuns();
    targets_.clear();
    maskPass_ = false;
    stencilClean_ = false;
}

Renderer::Renderer() = default;

Renderer::~Renderer() {
    if (g_current == this) g_current = nullptr;
    if (lost_) {
        // Nothing of the lost context can be deleted; the textures forget the stale names.
        for (auto& [name, up] : uploaded_) {
            up.texture->glName = 0;
            up.texture->glRelease = nullptr;
        }
        return;
    }
    if (!ready_) return;
    for (auto& [name, fbo] : framebuffers_) {
        glDeleteFramebuffers(1, &fbo.framebuffer);
        if (fbo.stencil) glDeleteRenderbuffers(1, &fbo.stencil);
    }
    // Textures outlive the context: forget their names so a later renderer uploads them again.
    for (auto& [name, up] : uploaded_) {
        up.texture->glName = 0;
        up.texture->glRelease = nullptr;
        glDeleteTextures(1, &name);
    }
    textureBytes_ = 0;
    glDeleteBuffers(1, &vertexBuffer_);
    glDeleteBuffers(1, &indexBuffer_);
    if (bigIndexBuffer_) glDeleteBuffers(1, &bigIndexBuffer_);
    glDeleteBuffers(1, &dynamicIndexBuffer_);
    glDeleteBuffers(1, &maskBuffer_);
    textured_.reset();
    plain_.reset();
    alphaTest_.reset();
    twoColor_.reset();
    masked_.reset();
}

Renderer* Renderer::getCurrent() {
    return g_current;
}

// Unlike getCurrent(), this may run the registered factory. It does so on each call for as long as
// no renderer is current, and returns null when there is no factory either.
Renderer* Renderer::obtain() {
    if (!g_current && makeOnDemand()) return makeOnDemand()();
    return g_current;
}

// Replaces the previous factory; an empty function switches creation on demand off, since obtain()
// tests for it.
void Renderer::setMakeOnDemand(std::function<Renderer*()> make) {
    makeOnDemand() = std::move(make);
}

bool Renderer::init() {
    if (ready_) return true;
    memory::tuneAllocator();
    if (!vertices_) {
        vertices_ = std::make_unique<QuadVertex[]>(kMaxVertices);
        vertexCapacity_ = kMaxVertices;
        std::vector<uint16_t>& indices = quadIndices_;
        indices.resize(kMaxQuads * 6);
        for (size_t q = 0; q < kMaxQuads; ++q) {
            const auto base = uint16_t(q * 4);
            // bl, br, tl and tl, br, tr
            const uint16_t quad[6] = {base,
                                      uint16_t(base + 1),
                                      uint16_t(base + 2),
                                      uint16_t(base + 2),
                                      uint16_t(base + 1),
                                      uint16_t(base + 3)};
            std::memcpy(&indices[q * 6], quad, sizeof quad);
        }
        const uint8_t white[4] = {255, 255, 255, 255};
        white_ = Texture2D::createFromPixels(1, 1, white, true);
    }
    return createGLObjects();
}

// --- the context lost and a new one ----------------------------------------------------

void Renderer::contextLost() {
    if (lost_ || !ready_) return;
    lost_ = true;
    ready_ = false;
    forgetGLObjects();
    // The textures keep their stale names, so the ones released meanwhile still find their entries and
    // leave the list of what comes back.
    log("Renderer: the GL context is lost; %d textures wait for a new one", int(uploaded_.size()));
    TraceEvent("render.context").str("state", "lost").integer("textures", int64_t(uploaded_.size())).emit();
}

bool Renderer::contextRestored() {
    if (!lost_) return ready_;
    if (!createGLObjects()) {
        log("Renderer: the new GL context cannot run the shaders; still without one");
        return false;
    }
    lost_ = false;
    std::unordered_map<uint32_t, Uploaded> was;
    was.swap(uploaded_);
    for (auto& [name, up] : was) {
        up.texture->glName = 0;
        up.texture->glRelease = nullptr;
    }
    int kept = 0, made = 0, targets = 0, failed = 0;
    for (auto& [name, up] : was) {
        Texture2D* t = up.texture;
        if (t->isRenderTarget()) {
            ++targets;
        } else if (t->hasPixels() || !t->isDecoded()) {
            ++kept;  // the copy it kept (or its bytes not yet decoded) is uploaded: the picture is not read again
        } else if (!t->getPixels().empty()) {
            ++made;  // decoded again from its asset, or drawn again in code
        } else {
            ++failed;
            log("Renderer: texture \"%s\" cannot be made again after the context loss", t->getPath().c_str());
            continue;
        }
        // A render target gets its framebuffer at once, cleared, for its owner to draw into.
        if (!(t->isRenderTarget() ? framebufferFor(t) : prepareTexture(t))) ++failed;
    }
    // Render textures draw their content again (their owners know what was in them).
    const std::vector<RestoreListener> listeners = restoreListeners();
    for (const RestoreListener& l : listeners) l.onRestored();
    log("Renderer: a new GL context: %d textures from the pixels they kept, %d made again from their source, "
        "%d render targets, %d lost",
        kept, made, targets, failed);
    TraceEvent("render.context")
        .str("state", "restored")
        .integer("kept", kept)
        .integer("made", made)
        .integer("targets", targets)
        .integer("failed", failed)
        .emit();
    return true;
}

int Renderer::addRestoreListener(std::function<void()> onRestored) {
    static int next = 0;
    restoreListeners().push_back({++next, std::move(onRestored)});
    return next;
}

void Renderer::removeRestoreListener(int id) {
    std::erase_if(restoreListeners(), [id](const RestoreListener& l) { return l.id == id; });
}

void Renderer::bindPipeline() {
    // Cheap, and it makes the renderer robust against a host that touched GL state between frames.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glEnableVertexAttribArray(kAttrPosition);
    glEnableVertexAttribArray(kAttrTexCoord);
    glEnableVertexAttribArray(kAttrColor);
    setVertexLayout(false);
    // The mask attributes read their own buffer; they are enabled only while masked content draws.
    glBindBuffer(GL_ARRAY_BUFFER, maskBuffer_);
    glVertexAttribPointer(kAttrMask, 4, GL_FLOAT, GL_FALSE, sizeof(MaskVertex),
                          reinterpret_cast<void*>(offsetof(MaskVertex, u)));
    glVertexAttribPointer(kAttrMaskAlpha, 1, GL_FLOAT, GL_FALSE, sizeof(MaskVertex),
                          reinterpret_cast<void*>(offsetof(MaskVertex, alpha)));
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glDisableVertexAttribArray(kAttrMask);
    glDisableVertexAttribArray(kAttrMaskAlpha);
    maskArrays_ = false;
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    applied_ = Batch{};
    applied_.blend = BlendFunc::alphaPremultiplied();
    applied_.texture = applied_.mask = std::numeric_limits<uint32_t>::max();
    glUseProgram(0);
    batchTexture_ = nullptr;
}

void Renderer::setVertexLayout(bool twoColor) {
    const GLsizei stride = twoColor ? sizeof(TwoColorVertex) : sizeof(QuadVertex);
    static_assert(offsetof(TwoColorVertex, u) == offsetof(QuadVertex, u) &&
                      offsetof(TwoColorVertex, r) == offsetof(QuadVertex, r),
                  "both vertex kinds start alike");
    glVertexAttribPointer(kAttrPosition, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, x)));
    glVertexAttribPointer(kAttrTexCoord, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, u)));
    glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(QuadVertex, r)));
    if (twoColor) {
        glEnableVertexAttribArray(kAttrDark);
        glVertexAttribPointer(kAttrDark, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(TwoColorVertex, dr)));
    } else {
        glDisableVertexAttribArray(kAttrDark);
    }
}

// Only stores the surface; beginSurface() applies it on the next frame. stencilClean_ means the
// stencil is known to hold zeros, and that knowledge is lost with another framebuffer, another
// size, or a surface that does not keep its contents.
void Renderer::setDefaultSurface(const Surface& surface) {
    if (surface.framebuffer != default_.framebuffer || surface.width != default_.width ||
        surface.height != default_.height || !surface.keepsContents)
        stencilClean_ = false;
    default_ = surface;
}

// Takes the smaller scale so the whole design fits, and centres it. A 960x640 design on 1920x1080
// has scales 2 and 1.6875, giving a 1620x1080 viewport at x = 150, y = 0 with bars left and right.
Rect Renderer::showAllViewport(const Size& design, int surfaceWidth, int surfaceHeight) {
    // An empty design would divide by zero below, so it gets the whole surface.
    if (design.width <= 0 || design.height <= 0) return {0, 0, float(surfaceWidth), float(surfaceHeight)};
    const float scale = std::min(surfaceWidth / design.width, surfaceHeight / design.height);
    const float w = design.width * scale, h = design.height * scale;
    return {(surfaceWidth - w) / 2, (surfaceHeight - h) / 2, w, h};
}

// --- frames --------------------------------------------------------------------------

void Renderer::beginSurface(const Surface& surface, const Size& design, const Rect& designViewport,
                            const Color4F& clear) {
    // Quads still waiting belong to the previous target, so they go out before the stack and the
    // framebuffer change.
    flush();
    bindPipeline();
    targets_.clear();
    maskPass_ = false;  // a mask a caller never ended does not swallow this frame
    Target t;
    t.surface = surface;
    Rect vp = designViewport;
    // The rectangle is measured from the bottom, but row 0 of this surface is the picture's top.
    // On a surface 1000 high, y = 100 with height 600 becomes 1000 - 700 = 300.
    if (surface.topRowFirst) vp.origin.y = surface.height - (vp.origin.y + vp.size.height);
    t.viewport = vp;
    t.projection = ortho(design.width, design.height, surface.topRowFirst);
    // Every blend the scene draws with on it keeps an alpha of 1 where it starts at 1.
    t.opaque = clear.a >= 1;
    targets_.push_back(t);

    glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    // glClear obeys the scissor box and the write masks, so these are opened first; a clip left
    // unfinished would otherwise restrict the clear.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glViewport(0, 0, surface.width, surface.height);
    // The target holds premultiplied colour, so the clear colour is multiplied as well: red at
    // alpha 0.5 clears to (0.5, 0, 0, 0.5).
    glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
    glClearStencil(0);
    // Clips clear their own bits as they end, so a stencil that was zero and kept its contents
    // need not be cleared again each frame.
    const bool clearStencil = surface.hasStencil && !stencilClean_;
    glClear(GL_COLOR_BUFFER_BIT | (clearStencil ? GL_STENCIL_BUFFER_BIT : 0));
    stencilClean_ = surface.keepsContents;
    applyTarget();
}

// Makes GL match the top of the stack: framebuffer, viewport, projection and clip test. The stack
// must not be empty, and quads meant for another target must already be flushed.
void Renderer::applyTarget() {
    const Target& t = targets_.back();
    glBindFramebuffer(GL_FRAMEBUFFER, t.surface.framebuffer);
    glViewport(GLint(t.viewport.origin.x), GLint(t.viewport.origin.y), GLsizei(t.viewport.size.width),
               GLsizei(t.viewport.size.height));
    projection_ = t.projection;
    applyClipTest();
}

// Publishes the counters of the finished frame and starts new ones. The target stack stays as it
// is, so readTargetPixels() after a frame still reads the surface just drawn.
void Renderer::finishFrame() {
    flush();
    // A level still open at the end leaves its bit set.
    if (maskPass_ || (!targets_.empty() && targets_.front().clipDepth > 0)) stencilClean_ = false;
    frameStats_ = stats_;
    stats_ = {};
}

void Renderer::render(Scene* scene) {
    if (!ready_) return;
    const Size design = Director::getInstance()->getVisibleSize();
    beginSurface(default_, design, showAllViewport(design, default_.width, default_.height),
                 Color4F{0, 0, 0, 1});
    if (scene) {
        // A scene in which the pass found nothing to leave out is walked again every 16th frame only; a
        // new scene at once.
        if (scene != culledScene_) fruitlessPasses_ = 0;
        culledScene_ = scene;
        const bool pass = culling_ && fruitlessPasses_ % 16 == 0;
        cull_ = pass ? CullPass::run(scene, AffineTransform::identity(), {0, 0, design.width, design.height})
                     : CullPass::Result{};
        if (culling_) fruitlessPasses_ = pass && cull_.hidden + cull_.holes > 0 ? 0 : fruitlessPasses_ + 1;
        dim_ = cull_.dim;
        scene->visit(*this, AffineTransform::identity());
        cull_ = {};
        dim_ = 1;
    }
    finishFrame();
}

void Renderer::passHidden(const Node* node) {
    if (node && node == cull_.dimmer) dim_ = 1;
}

namespace {

/// c times k, rounded (premultiplied colour bytes).
inline uint8_t darker(uint8_t c, float k) {
    return uint8_t(float(c) * k + 0.5f);
}

inline void darkenVertex(QuadVertex& v, float k) {
    v.r = darker(v.r, k), v.g = darker(v.g, k), v.b = darker(v.b, k);
}

inline void darkenVertex(TwoColorVertex& v, float k) {
    v.r = darker(v.r, k), v.g = darker(v.g, k), v.b = darker(v.b, k);
    v.dr = darker(v.dr, k), v.dg = darker(v.dg, k), v.db = darker(v.db, k);
}

inline void darkenVertex(Quad& q, float k) {
    darkenVertex(q.bl, k), darkenVertex(q.br, k), darkenVertex(q.tl, k), darkenVertex(q.tr, k);
}

}  // namespace

template <class Vertex>
const Vertex* Renderer::darken(const Vertex* in, size_t count, std::vector<Vertex>& scratch) const {
    scratch.assign(in, in + count);  // grows once to the largest batch a dimmed frame draws, then reused
    for (Vertex& v : scratch) darkenVertex(v, dim_);
    return scratch.data();
}

void Renderer::renderNode(Node* node, const Color4F& clear) {
    if (!ready_) return;
    const Size design = Director::getInstance()->getVisibleSize();
    beginSurface(default_, design, showAllViewport(design, default_.width, default_.height), clear);
    if (node) {
        // visit() takes the parent's transform, so handing over the ancestors' world transform
        // places the node where it would appear within its scene.
        const AffineTransform parent =
            node->getParent() ? node->getParent()->getNodeToWorldTransform() : AffineTransform::identity();
        node->visit(*this, parent);
    }
    finishFrame();
}

// --- batching ------------------------------------------------------------------------

namespace {

inline bool overlaps(const float* a, const float* b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

/// An empty box (min x, min y, max x, max y) that grows by what is added to it.
inline void emptyBox(float* box) {
    box[0] = box[1] = std::numeric_limits<float>::max();
    box[2] = box[3] = std::numeric_limits<float>::lowest();
}

inline void growBox(float* box, const float* by) {
    box[0] = std::min(box[0], by[0]);
    box[1] = std::min(box[1], by[1]);
    box[2] = std::max(box[2], by[2]);
    box[3] = std::max(box[3], by[3]);
}

/// The box of the positions of vertices [first, end).
void verticesBox(const QuadVertex* vertices, size_t first, size_t end, float* box) {
    emptyBox(box);
    for (size_t i = first; i < end; ++i) {
        const float p[4] = {vertices[i].x, vertices[i].y, vertices[i].x, vertices[i].y};
        growBox(box, p);
    }
}

}  // namespace

bool Renderer::setBatch(Texture2D* texture, const BlendFunc& blend, bool twoColor) {
    const uint32_t name = prepareTexture(texture);
    if (!name) {
        batchTexture_ = nullptr;  // asked again with the next quads
        return false;
    }
    const Program* program = twoColor                          ? twoColor_.get()
                             : masking_                        ? masked_.get()
                             : (maskPass_ && maskThreshold_ < 1) ? alphaTest_.get()
                                                               : textured_.get();
    const float threshold = program == alphaTest_.get() ? maskThreshold_
                            : program == masked_.get()  ? maskedThreshold_
                                                        : 1.f;
    const Batch next{name, program, blend, threshold, masking_ ? maskTexture_ : 0};
    // Masked content keeps the quick path of drawQuads off: its vertices need their mask attributes.
    batchTexture_ = masking_ ? nullptr : texture;
    if (vertexCount_ > 0 && !(next == batch_)) {
        // Two-colour vertices lie in an array of their own: a change of kind, or between two-colour
        // batches, flushes.
        if (twoColor || batchTwoColor_) {
            flush();
        } else {
            switchRun(next);
            return true;
        }
    }
    batchTwoColor_ = twoColor;
    if (vertexCount_ == 0) {
        batch_ = next;
        resetRuns();
    }
    return true;
}

void Renderer::resetRuns() {
    runCount_ = segmentCount_ = 1;
    run_ = 0;
    runs_[0] = {batch_, false};
    segments_[0] = Segment{};
    checkPlacement_ = false;
    updateQuadRoom();
}

void Renderer::updateQuadRoom() {
    quadRoom_ = checkPlacement_ ? 0 : runCount_ > 1 ? std::min(vertexCapacity_, kMaxVertices) : vertexCapacity_;
}

size_t Renderer::segmentEnd(int s, bool indices) const {
    if (s + 1 < segmentCount_) return indices ? segments_[s + 1].firstIndex : segments_[s + 1].firstVertex;
    if (!indices) return vertexCount_;
    return batchIndexed_ ? indexCount_ : vertexCount_ / 4 * 6;
}

const float* Renderer::segmentBox(int s) {
    Segment& seg = segments_[s];
    if (!seg.bounded) {
        seg.bounded = true;
        verticesBox(vertices_.get(), seg.firstVertex, segmentEnd(s, false), seg.box);
    }
    return seg.box;
}

void Renderer::switchRun(const Batch& next) {
    runs_[run_].tinted |= batchTinted_;
    batchTinted_ = false;
    // The latest run of the same batch: quads may join it if they overlap nothing drawn after it. Joining
    // one that is not the last keeps room for a run and a segment, to move them to when they overlap.
    int r = runCount_ - 1;
    while (r >= 0 && !(runs_[r].batch == next)) --r;
    const bool last = r == runCount_ - 1;
    if (r >= 0 && !last && (runCount_ >= kMaxRuns || segmentCount_ + 2 > kMaxSegments)) r = -1;
    if ((r < 0 && runCount_ >= kMaxRuns) || segmentCount_ >= kMaxSegments || vertexCount_ > kMaxVertices) {
        flush();  // the window is full (or a batch grown past 16-bit indices): what is pending goes out
        batch_ = next;
        resetRuns();
        return;
    }
    if (r < 0) {
        r = runCount_++;
        runs_[r] = {next, false};
    }
    checkPlacement_ = r != runCount_ - 1;
    if (checkPlacement_) {
        emptyBox(blockers_);
        for (int s = 0; s < segmentCount_; ++s)
            if (segments_[s].run > r) growBox(blockers_, segmentBox(s));
    }
    batch_ = next;
    openSegment(r, vertexCount_, indexCount_);
}

void Renderer::openSegment(int run, size_t firstVertex, size_t firstIndex) {
    // An empty last segment is taken over rather than followed by another.
    Segment& open = segments_[segments_[segmentCount_ - 1].firstVertex == firstVertex ? segmentCount_ - 1
                                                                                      : segmentCount_++];
    open = Segment{};
    open.run = uint8_t(run);
    open.firstVertex = uint32_t(firstVertex);
    open.firstIndex = uint32_t(batchIndexed_ ? firstIndex : firstVertex / 4 * 6);
    run_ = run;
    updateQuadRoom();
}

void Renderer::placeAppended(size_t firstVertex, size_t firstIndex) {
    float box[4];
    verticesBox(vertices_.get(), firstVertex, vertexCount_, box);
    if (!overlaps(box, blockers_)) return;
    // Drawn before what they overlap they would change the picture: they start a run at the end. (The
    // run left keeps the tint seen so far; a tinted run only draws through the general shader.)
    runs_[run_].tinted |= batchTinted_;
    const int r = runCount_++;
    runs_[r] = {batch_, false};
    checkPlacement_ = false;
    openSegment(r, firstVertex, firstIndex);
}

// Every target's projection only scales and moves (it is orthographic): half the products of a full one.
inline AffineTransform Renderer::projected(const AffineTransform& w) const {
    const AffineTransform& p = projection_;
    return {p.a * w.a, p.d * w.b, p.a * w.c, p.d * w.d, p.a * w.tx + p.tx, p.d * w.ty + p.ty};
}

// Inlined into drawQuads: for the one quad of a sprite the call and the loop cost as much as the corners.
[[gnu::always_inline]] inline void Renderer::appendVertices(const AffineTransform& m,
                                                            const QuadVertex* __restrict in, size_t corners,
                                                            bool zeroAlpha) {
    QuadVertex* __restrict out = vertices_.get() + vertexCount_;
    // Held in registers: as far as the compiler knows, a store into the vertices could change the transform.
    const float a = m.a, b = m.b, c = m.c, d = m.d, tx = m.tx, ty = m.ty;
    // The texture coordinates and the four colour bytes move as whole words; all of them 255 in every corner
    // means an untinted batch.
    static_assert(offsetof(QuadVertex, v) == offsetof(QuadVertex, u) + 4,
                  "texture coordinates are contiguous");
    static_assert(offsetof(QuadVertex, a) == offsetof(QuadVertex, r) + 3, "colour bytes are contiguous");
    uint32_t tint = 0xFFFFFFFFu, keep = 0xFFFFFFFFu;
    if (zeroAlpha) {
        const uint8_t noAlpha[4] = {255, 255, 255, 0};  // r, g, b, a as they lie in a corner
        std::memcpy(&keep, noAlpha, sizeof keep);
    }
#pragma GCC unroll 4
    for (size_t i = 0; i < corners; ++i) {
        const QuadVertex& v = in[i];
        QuadVertex& o = out[i];
        const float x = v.x, y = v.y;
        uint64_t uv;
        std::memcpy(&uv, &v.u, sizeof uv);
        uint32_t rgba;
        std::memcpy(&rgba, &v.r, sizeof rgba);
        rgba &= keep;
        o.x = a * x + c * y + tx;
        o.y = b * x + d * y + ty;
        std::memcpy(&o.u, &uv, sizeof uv);
        std::memcpy(&o.r, &rgba, sizeof rgba);
        tint &= rgba;
    }
    batchTinted_ |= tint != 0xFFFFFFFFu;
    if (maskPass_) {
        for (size_t i = 0; i < corners; ++i) {
            maskMinX_ = std::min(maskMinX_, out[i].x);
            maskMaxX_ = std::max(maskMaxX_, out[i].x);
            maskMinY_ = std::min(maskMinY_, out[i].y);
            maskMaxY_ = std::max(maskMaxY_, out[i].y);
        }
    }
    vertexCount_ += corners;
}

[[gnu::always_inline]] inline void Renderer::appendQuads(const AffineTransform& m, const Quad* quads,
                                                         size_t count, bool zeroAlpha) {
    const size_t first = vertexCount_;
    appendVertices(m, &quads[0].bl, count * 4, zeroAlpha);
    batchQuads_ += count;
    if (batchIndexed_) {
        // The pattern's indices start at 0: shifted to where these quads begin.
        const uint16_t* pattern = quadIndices_.data();
        uint16_t* out = indices_.get() + indexCount_;
        const size_t n = count * 6;
        for (size_t i = 0; i < n; ++i) out[i] = uint16_t(pattern[i] + first);
        indexCount_ += n;
    }
}

void Renderer::beginIndexedBatch() {
    if (!indices_) indices_ = std::make_unique<uint16_t[]>(kMaxIndices);
    const size_t quads = vertexCount_ / 4;
    std::memcpy(indices_.get(), quadIndices_.data(), quads * 6 * sizeof(uint16_t));
    indexCount_ = quads * 6;
    batchIndexed_ = true;
}

inline bool Renderer::selectBatch(Texture2D* texture, const BlendFunc& blend, bool twoColor, bool& zeroAlpha) {
    if (!texture) texture = white_.get();
    // Adding premultiplied colour is the premultiplied blend with alpha 0: the same colour on a target
    // whose alpha is 1 everywhere, so such quads join the batch around them instead of splitting it.
    zeroAlpha = blend == BlendFunc::additive() && targets_.back().opaque && !maskPass_;
    const BlendFunc& batchBlend = zeroAlpha ? kPremultiplied : blend;
    if (texture != batchTexture_ || !(batchBlend == batch_.blend) || twoColor != batchTwoColor_)
        return setBatch(texture, batchBlend, twoColor);
    return true;
}

bool Renderer::reserveIndexed(size_t vertexCount, size_t indexCount) {
    if (vertexCount > kMaxVertices || indexCount > kMaxIndices / 2) return false;
    if (vertexCount_ + vertexCount > kMaxVertices || indexCount_ + indexCount > kMaxIndices ||
        (!batchIndexed_ && vertexCount_ / 4 * 6 + indexCount > kMaxIndices))
        flush();
    if (!batchIndexed_) beginIndexedBatch();
    return true;
}

void Renderer::appendIndices(const uint16_t* indices, size_t indexCount, size_t first, size_t vertexCount) {
    uint16_t* out = indices_.get() + indexCount_;
    for (size_t i = 0; i < indexCount; ++i) {
        // An index past the vertices given would read another node's corners: it points at the first one.
        const size_t k = indices[i] < vertexCount ? indices[i] : 0;
        out[i] = uint16_t(first + k);
    }
    indexCount_ += indexCount;
}

bool Renderer::growQuadBatch() {
    if (!bigIndices_ || batchIndexed_ || runCount_ > 1 || batchMasked_ || vertexCapacity_ >= kMaxBigQuads * 4) return false;
    const size_t capacity = std::min(vertexCapacity_ * 2, kMaxBigQuads * 4);
    auto grown = std::make_unique<QuadVertex[]>(capacity);
    std::memcpy(grown.get(), vertices_.get(), vertexCount_ * sizeof(QuadVertex));
    vertices_ = std::move(grown);
    vertexCapacity_ = capacity;
    updateQuadRoom();
    return makeBigIndexBuffer();
}

bool Renderer::makeBigIndexBuffer() {
    std::vector<uint32_t> pattern(vertexCapacity_ / 4 * 6);
    for (size_t q = 0; q < vertexCapacity_ / 4; ++q) {
        const auto base = uint32_t(q * 4);
        const uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
        std::memcpy(&pattern[q * 6], quad, sizeof quad);
    }
    if (!bigIndexBuffer_) glGenBuffers(1, &bigIndexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bigIndexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(pattern.size() * sizeof(uint32_t)), pattern.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    return true;
}

void Renderer::drawQuads(const AffineTransform& world, Texture2D* texture, const Quad* quads, size_t count,
                         const BlendFunc& blend) {
    // One quad that goes on with the batch of quads being filled, which has room for it (a sprite, nearly
    // always): its four corners and nothing else. What it needs is checked here and the rest is left to a
    // call of its own, so this path saves no registers and runs no loop (quadRoom_ is 0 while quads that
    // joined an earlier run are checked against what lies after it). An additive quad, one drawn
    // darker or one with a texture the batch does not have goes the long way (it may change the batch). A
    // batch texture means a target is being drawn on.
    if (count == 1 && texture == batchTexture_ && texture && blend == batch_.blend &&
        !(blend == BlendFunc::additive()) && !batchTwoColor_ && !batchIndexed_ && dim_ >= 1 &&
        vertexCount_ + 4 <= quadRoom_) {
        appendVertices(projected(world), &quads->bl, 4, false);
        ++batchQuads_;
        return;
    }
    drawQuadsInAnyBatch(world, texture, quads, count, blend);
}

void Renderer::drawQuadsInAnyBatch(const AffineTransform& world, Texture2D* texture, const Quad* quads,
                                   size_t count, const BlendFunc& blend) {
    if (!ready_ || count == 0 || targets_.empty()) return;
    bool additiveAsPremultiplied;
    if (!selectBatch(texture, blend, false, additiveAsPremultiplied)) return;
    if (dimming(blend)) quads = darken(quads, count, dimQuads_);
    const AffineTransform m = projected(world);
    bool maskShaped = false;
    if (masking_) quads = fitToMask(m, quads, count, maskShaped);
    while (count > 0) {
        // An indexed batch, or several runs, stay within what 16-bit indices reach; one run of quads alone
        // may grow past it, unless masked (the mask attributes have room for what 16-bit indices reach).
        batchMasked_ |= masking_;
        const size_t room = batchIndexed_ || runCount_ > 1 || batchMasked_ ? kMaxVertices : vertexCapacity_;
        if (vertexCount_ + 4 > room || (batchIndexed_ && indexCount_ + 6 > kMaxIndices)) {
            if (growQuadBatch()) continue;
            flush();
            continue;
        }
        size_t n = std::min(count, (room - vertexCount_) / 4);
        if (batchIndexed_) n = std::min(n, (kMaxIndices - indexCount_) / 6);
        const size_t firstVertex = vertexCount_, firstIndex = indexCount_;
        // A quad in the mask's shape is in clip space already (the identity leaves its corners as they are).
        appendQuads(maskShaped ? AffineTransform::identity() : m, quads, n, additiveAsPremultiplied);
        if (masking_) writeMaskVertices(firstVertex, maskShaped);
        if (checkPlacement_) placeAppended(firstVertex, firstIndex);
        quads += n;
        count -= n;
    }
}

void Renderer::drawTriangles(const AffineTransform& world, Texture2D* texture, const QuadVertex* vertices,
                             size_t vertexCount, const uint16_t* indices, size_t indexCount,
                             const BlendFunc& blend) {
    if (!ready_ || vertexCount == 0 || indexCount < 3 || targets_.empty()) return;
    bool additiveAsPremultiplied;
    if (!selectBatch(texture, blend, false, additiveAsPremultiplied)) return;
    indexCount -= indexCount % 3;
    if (!reserveIndexed(vertexCount, indexCount)) return;
    if (dimming(blend)) vertices = darken(vertices, vertexCount, dimVertices_);
    const size_t first = vertexCount_, firstIndex = indexCount_;
    appendVertices(projected(world), vertices, vertexCount, additiveAsPremultiplied);
    appendIndices(indices, indexCount, first, vertexCount);
    if (masking_) {
        batchMasked_ = true;
        writeMaskVertices(first, false);
    }
    if (checkPlacement_) placeAppended(first, firstIndex);
}

void Renderer::drawTwoColorTriangles(const AffineTransform& world, Texture2D* texture,
                                     const TwoColorVertex* vertices, size_t vertexCount, const uint16_t* indices,
                                     size_t indexCount, const BlendFunc& blend) {
    if (!ready_ || vertexCount == 0 || indexCount < 3 || targets_.empty()) return;
    bool zeroAlpha;
    if (!selectBatch(texture, blend, true, zeroAlpha)) return;
    indexCount -= indexCount % 3;
    if (!reserveIndexed(vertexCount, indexCount)) return;
    if (!darkVertices_) darkVertices_ = std::make_unique<TwoColorVertex[]>(kMaxVertices);
    if (dimming(blend)) vertices = darken(vertices, vertexCount, dimTwoColor_);
    const AffineTransform m = projected(world);
    const size_t first = vertexCount_;
    TwoColorVertex* out = darkVertices_.get() + first;
    for (size_t i = 0; i < vertexCount; ++i) {
        TwoColorVertex v = vertices[i];
        const float x = v.x, y = v.y;
        v.x = m.a * x + m.c * y + m.tx;
        v.y = m.b * x + m.d * y + m.ty;
        if (zeroAlpha) v.a = 0;
        out[i] = v;
        if (maskPass_) {
            maskMinX_ = std::min(maskMinX_, v.x);
            maskMaxX_ = std::max(maskMaxX_, v.x);
            maskMinY_ = std::min(maskMinY_, v.y);
            maskMaxY_ = std::max(maskMaxY_, v.y);
        }
    }
    vertexCount_ += vertexCount;
    appendIndices(indices, indexCount, first, vertexCount);
}

void Renderer::drawColorRect(const AffineTransform& world, const Rect& rect, const Color4B& color,
                             const BlendFunc& blend) {
    const unsigned a = color.a;
    QuadVertex v;
    // The middle of the 1x1 white texture, so the result is the corner colour alone.
    v.u = v.v = 0.5f;
    // Adding 127 rounds the division to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
    // The arithmetic is done in unsigned, so the product does not overflow a byte.
    v.r = uint8_t((color.r * a + 127) / 255);
    v.g = uint8_t((color.g * a + 127) / 255);
    v.b = uint8_t((color.b * a + 127) / 255);
    v.a = color.a;
    Quad q{v, v, v, v};
    q.bl.x = q.tl.x = rect.getMinX();
    q.br.x = q.tr.x = rect.getMaxX();
    q.bl.y = q.br.y = rect.getMinY();
    q.tl.y = q.tr.y = rect.getMaxY();
    drawQuads(world, nullptr, &q, 1, blend);
}

void Renderer::applyRun(const Run& run) {
    const Batch& batch = run.batch;
    Program* program = const_cast<Program*>(batch.program);
    if (program == textured_.get() && !run.tinted) program = plain_.get();
    if (applied_.program != program) {
        glUseProgram(program->id);
        applied_.program = program;
    }
    const bool masked = program == masked_.get();
    if (masked != maskArrays_) {
        if (masked) {
            glEnableVertexAttribArray(kAttrMask);
            glEnableVertexAttribArray(kAttrMaskAlpha);
        } else {
            glDisableVertexAttribArray(kAttrMask);
            glDisableVertexAttribArray(kAttrMaskAlpha);
        }
        maskArrays_ = masked;
    }
    if (masked && applied_.mask != batch.mask) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, batch.mask);
        glActiveTexture(GL_TEXTURE0);
        applied_.mask = batch.mask;
    }
    if (program->thresholdLocation >= 0 && program->threshold != batch.threshold) {
        glUniform1f(program->thresholdLocation, batch.threshold);
        program->threshold = batch.threshold;
    }
    if (applied_.texture != batch.texture) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        applied_.texture = batch.texture;
    }
    if (!(applied_.blend == batch.blend)) {
        glBlendFunc(batch.blend.src, batch.blend.dst);
        applied_.blend = batch.blend;
    }
}

void Renderer::flush() {
    if (vertexCount_ == 0) {
        resetRuns();
        return;
    }
    runs_[run_].tinted |= batchTinted_;
    batchTinted_ = false;
    if (countCoverage_) countCoverage();
    if (batchMasked_) {
        glBindBuffer(GL_ARRAY_BUFFER, maskBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount_ * sizeof(MaskVertex)), maskVertices_.get(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    }
    // Orphan and refill: the driver never waits for the previous draw that read this buffer.
    if (batchTwoColor_) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount_ * sizeof(TwoColorVertex)), darkVertices_.get(),
                     GL_STREAM_DRAW);
        setVertexLayout(true);
    } else {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount_ * sizeof(QuadVertex)), vertices_.get(),
                     GL_STREAM_DRAW);
    }
    if (runCount_ > 1) {
        drawRuns();
    } else {
        applyRun(runs_[0]);
        if (batchIndexed_) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicIndexBuffer_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount_ * sizeof(uint16_t)), indices_.get(),
                         GL_STREAM_DRAW);
            glDrawElements(GL_TRIANGLES, GLsizei(indexCount_), GL_UNSIGNED_SHORT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
            stats_.triangles += int(indexCount_ / 3);
        } else if (vertexCount_ > kMaxVertices) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bigIndexBuffer_);
            glDrawElements(GL_TRIANGLES, GLsizei(batchQuads_ * 6), GL_UNSIGNED_INT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
            stats_.triangles += int(batchQuads_ * 2);
        } else {
            glDrawElements(GL_TRIANGLES, GLsizei(batchQuads_ * 6), GL_UNSIGNED_SHORT, nullptr);
            stats_.triangles += int(batchQuads_ * 2);
        }
        ++stats_.drawCalls;
    }
    if (batchTwoColor_) setVertexLayout(false);
    stats_.quads += int(batchQuads_);
    vertexCount_ = 0;
    batchQuads_ = 0;
    indexCount_ = 0;
    batchIndexed_ = batchMasked_ = false;
    resetRuns();
}

void Renderer::mergeRuns() {
    // A quad joins an earlier run only past what had come before it; once everything is in, an earlier run
    // may also go later, into the next run of its batch, past the runs between that it does not overlap.
    for (int j = 1; j < runCount_; ++j) {
        int i = j - 1;
        while (i >= 0 && !(runs_[i].batch == runs_[j].batch)) --i;
        if (i < 0) continue;
        bool apart = true;
        for (int a = 0; a < segmentCount_ && apart; ++a) {
            if (segments_[a].run != i) continue;
            for (int b = 0; b < segmentCount_ && apart; ++b)
                if (segments_[b].run > i && segments_[b].run < j) apart = !overlaps(segmentBox(a), segmentBox(b));
        }
        if (!apart) continue;
        // Every quad of run i came before every quad of run j (a run gets nothing once a later one of its
        // batch is open), so run j draws them first.
        for (int s = 0; s < segmentCount_; ++s)
            if (segments_[s].run == i) segments_[s].run = uint8_t(j);
        runs_[j].tinted |= runs_[i].tinted;
    }
}

void Renderer::drawRuns() {
    mergeRuns();
    // Several runs hold at most what 16-bit indices reach. Quads alone draw from the fixed pattern, whose
    // indices are already the vertices' own; with triangles among them, from the indices written.
    const uint16_t* source = batchIndexed_ ? indices_.get() : quadIndices_.data();
    bool inOrder = true;
    for (int s = 1; s < segmentCount_ && inOrder; ++s) inOrder = segments_[s].run >= segments_[s - 1].run;
    size_t first[kMaxRuns], count[kMaxRuns] = {};
    if (inOrder) {
        // Each run's segments follow one another: its indices are one range as they stand.
        for (int s = segmentCount_ - 1; s >= 0; --s) {
            const int r = segments_[s].run;
            count[r] += segmentEnd(s, true) - segments_[s].firstIndex;
            first[r] = segments_[s].firstIndex;
        }
        if (batchIndexed_) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicIndexBuffer_);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount_ * sizeof(uint16_t)), source,
                         GL_STREAM_DRAW);
        }
    } else {
        // Some quads joined an earlier run: the indices are copied out run by run.
        if (!runIndices_) runIndices_ = std::make_unique<uint16_t[]>(kMaxIndices);
        size_t n = 0;
        for (int r = 0; r < runCount_; ++r) {
            first[r] = n;
            for (int s = 0; s < segmentCount_; ++s) {
                if (segments_[s].run != r) continue;
                const size_t from = segments_[s].firstIndex, to = segmentEnd(s, true);
                std::memcpy(runIndices_.get() + n, source + from, (to - from) * sizeof(uint16_t));
                n += to - from;
            }
            count[r] = n - first[r];
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dynamicIndexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(n * sizeof(uint16_t)), runIndices_.get(), GL_STREAM_DRAW);
    }
    size_t total = 0;
    for (int r = 0; r < runCount_; ++r) {
        if (count[r] == 0) continue;
        applyRun(runs_[r]);
        glDrawElements(GL_TRIANGLES, GLsizei(count[r]), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(first[r] * sizeof(uint16_t)));
        ++stats_.drawCalls;
        total += count[r];
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    stats_.triangles += int(total / 3);
}

void Renderer::countCoverage() {
    if (targets_.empty()) return;
    const Size design = Director::getInstance()->getVisibleSize();
    const Rect screen = showAllViewport(design, default_.width, default_.height);
    const double screenPixels = double(screen.size.width) * screen.size.height;
    if (screenPixels <= 0) return;
    const Target& target = targets_.back();
    const Rect& vp = target.viewport;
    // What the rasteriser may touch, in clip space: the viewport, or the scissor within it.
    float box[4] = {-1, -1, 1, 1};
    if (target.scissored && vp.size.width > 0 && vp.size.height > 0) {
        box[0] = std::max(-1.f, (target.scissor.getMinX() - vp.origin.x) / vp.size.width * 2 - 1);
        box[1] = std::max(-1.f, (target.scissor.getMinY() - vp.origin.y) / vp.size.height * 2 - 1);
        box[2] = std::min(1.f, (target.scissor.getMaxX() - vp.origin.x) / vp.size.width * 2 - 1);
        box[3] = std::min(1.f, (target.scissor.getMaxY() - vp.origin.y) / vp.size.height * 2 - 1);
        if (box[2] <= box[0] || box[3] <= box[1]) return;
    }
    double area = 0;  // clip space, where the viewport is 2 x 2
    float corners[4][2];
    // Both vertex layouts start with the position; only their strides differ.
    const auto* base = batchTwoColor_ ? reinterpret_cast<const uint8_t*>(darkVertices_.get())
                                      : reinterpret_cast<const uint8_t*>(vertices_.get());
    const size_t stride = batchTwoColor_ ? sizeof(TwoColorVertex) : sizeof(QuadVertex);
    static_assert(offsetof(QuadVertex, x) == 0 && offsetof(TwoColorVertex, x) == 0 &&
                      offsetof(QuadVertex, y) == offsetof(TwoColorVertex, y),
                  "positions lead both layouts");
    const auto corner = [&](size_t i, float* out) { std::memcpy(out, base + i * stride, 2 * sizeof(float)); };
    if (batchIndexed_) {
        const uint16_t* idx = indices_.get();
        for (size_t i = 0; i + 2 < indexCount_; i += 3) {
            for (int k = 0; k < 3; ++k) corner(idx[i + k], corners[k]);
            area += clippedArea(corners, 3, box);
        }
    } else {
        for (size_t q = 0; q < batchQuads_; ++q) {
            // bl, br, tr, tl: the quad's outline in order.
            const size_t order[4] = {0, 1, 3, 2};
            for (int k = 0; k < 4; ++k) corner(q * 4 + order[k], corners[k]);
            area += clippedArea(corners, 4, box);
        }
    }
    stats_.screenfuls += area / 4 * double(vp.size.width) * vp.size.height / screenPixels;
}

// --- textures --------------------------------------------------------------------------

uint32_t Renderer::prepareTexture(Texture2D* texture) {
    if (!ready_ || !texture) return 0;
    if (texture->glName != 0) {
        auto it = uploaded_.find(texture->glName);
        if (it != uploaded_.end() && it->second.texture == texture) {
            if (texture->isRenderTarget() || it->second.revision == texture->revision) return texture->glName;
            // New pixels, same size: replace them in place.
            if (texture->getPixels().empty()) return texture->glName;
            flush();
            glBindTexture(GL_TEXTURE_2D, texture->glName);
            applied_.texture = texture->glName;
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->getPixelsWide(), texture->getPixelsHigh(),
                            GL_RGBA, GL_UNSIGNED_BYTE, texture->getPixels().data());
            it->second.revision = texture->revision;
            texture->releasePixels();
            return texture->glName;
        }
        texture->glName = 0;  // a name from a renderer that is gone
    }
    // A texture whose CPU copy went after an earlier upload (to a context that is gone) reads it again.
    if (!texture->isRenderTarget() && texture->getPixels().empty()) return 0;

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    applied_.texture = name;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->getPixelsWide(), texture->getPixelsHigh(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->isRenderTarget() ? nullptr : texture->getPixels().data());
    if (glGetError() != GL_NO_ERROR) {
        log("Renderer: cannot upload a %dx%d texture \"%s\"", texture->getPixelsWide(),
            texture->getPixelsHigh(), texture->getPath().c_str());
        glDeleteTextures(1, &name);
        return 0;
    }
    texture->glName = name;
    texture->glRelease = &Renderer::releaseTexture;
    texture->releasePixels();  // on the GPU now; kept on the CPU only where the texture says so
    const size_t bytes = size_t(texture->getPixelsWide()) * texture->getPixelsHigh() * 4;
    uploaded_[name] = {texture, texture->revision, bytes};
    textureBytes_ += bytes;
    return name;
}

bool Renderer::updateTextureRegion(Texture2D* texture, int x, int y, int w, int h, const uint8_t* rgba) {
    if (!ready_ || !texture || !texture->glName || texture->isRenderTarget() || x < 0 || y < 0 || w <= 0 ||
        h <= 0 || x + w > texture->getPixelsWide() || y + h > texture->getPixelsHigh())
        return false;
    auto it = uploaded_.find(texture->glName);
    if (it == uploaded_.end() || it->second.texture != texture) return false;
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    applied_.texture = texture->glName;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return true;
}

void Renderer::releaseTexture(uint32_t name) {
    Renderer* r = g_current;
    if (!r) return;
    auto it = r->uploaded_.find(name);
    if (it == r->uploaded_.end()) return;
    if (r->lost_) {  // gone with its context: it only leaves the list of what comes back
        r->uploaded_.erase(it);
        return;
    }
    if (!r->ready_) return;
    for (int i = 0; i < r->runCount_; ++i)
        if (r->runs_[i].batch.texture == name || r->runs_[i].batch.mask == name) r->flush();
    if (r->batch_.texture == name) {
        r->batch_.texture = 0;
        r->batchTexture_ = nullptr;
        r->resetRuns();
    }
    auto fb = r->framebuffers_.find(name);
    if (fb != r->framebuffers_.end()) {
        glDeleteFramebuffers(1, &fb->second.framebuffer);
        if (fb->second.stencil) glDeleteRenderbuffers(1, &fb->second.stencil);
        r->framebuffers_.erase(fb);
    }
    r->textureBytes_ -= it->second.bytes;
    r->uploaded_.erase(it);
    if (r->applied_.texture == name) r->applied_.texture = std::numeric_limits<uint32_t>::max();
    if (r->applied_.mask == name) r->applied_.mask = std::numeric_limits<uint32_t>::max();
    if (r->maskTexture_ == name) r->maskTexture_ = 0;
    glDeleteTextures(1, &name);
}

// --- render targets ------------------------------------------------------------------------

uint32_t Renderer::framebufferFor(Texture2D* target) {
    const uint32_t name = prepareTexture(target);
    if (!name) return 0;
    auto it = framebuffers_.find(name);
    if (it != framebuffers_.end()) return it->second.framebuffer;

    TargetFbo fbo;
    glGenFramebuffers(1, &fbo.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    glGenRenderbuffers(1, &fbo.stencil);
    glBindRenderbuffer(GL_RENDERBUFFER, fbo.stencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, target->getPixelsWide(),
                          target->getPixelsHigh());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fbo.stencil);
    const size_t stencilBytes = size_t(target->getPixelsWide()) * target->getPixelsHigh();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("Renderer: a %dx%d render target is incomplete (0x%x)", target->getPixelsWide(),
            target->getPixelsHigh(), status);
        glDeleteFramebuffers(1, &fbo.framebuffer);
        glDeleteRenderbuffers(1, &fbo.stencil);
        glBindFramebuffer(GL_FRAMEBUFFER,
                          targets_.empty() ? default_.framebuffer : targets_.back().surface.framebuffer);
        return 0;
    }
    // A new target starts transparent whatever the driver left in fresh memory.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    framebuffers_[name] = fbo;
    uploaded_[name].bytes += stencilBytes;
    textureBytes_ += stencilBytes;
    glBindFramebuffer(GL_FRAMEBUFFER,
                      targets_.empty() ? default_.framebuffer : targets_.back().surface.framebuffer);
    if (!targets_.empty()) applyClipTest();
    return fbo.framebuffer;
}

// Redirects drawing into a texture until popTarget(). On false nothing was pushed, so the caller
// must not pop, or it would remove the target underneath.
bool Renderer::pushTarget(Texture2D* target) {
    if (!ready_ || !target || !target->isRenderTarget()) return false;
    flush();
    const bool outsideFrame = targets_.empty();
    // Outside a frame no beginSurface() has prepared GL, so the pipeline is set up here.
    if (outsideFrame) bindPipeline();
    const uint32_t fbo = framebufferFor(target);
    if (!fbo) return false;
    Target t;
    t.surface = {fbo, target->getPixelsWide(), target->getPixelsHigh(), true, true};
    t.viewport = {0, 0, float(t.surface.width), float(t.surface.height)};
    // One unit is one pixel here. The top row goes first to match the texture coordinates of
    // quads, where v = 0 is the image's top.
    t.projection = ortho(float(t.surface.width), float(t.surface.height), true);
    targets_.push_back(t);
    applyTarget();
    return true;
}

void Renderer::popTarget() {
    if (targets_.size() <= 1) {
        // A target pushed outside a frame: back to the screen's framebuffer.
        if (!targets_.empty()) {
            flush();
            targets_.clear();
            batchTexture_ = nullptr;
            glDisable(GL_STENCIL_TEST);
            glBindFramebuffer(GL_FRAMEBUFFER, default_.framebuffer);
        }
        return;
    }
    flush();
    targets_.pop_back();
    applyTarget();
}

void Renderer::clearTarget(const Color4F& c) {
    if (!ready_ || targets_.empty()) return;
    flush();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c.r * c.a, c.g * c.a, c.b * c.a, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    applyClipTest();
}

// Returns RGBA rows from the top of the picture down, or an empty vector before init().
std::vector<uint8_t> Renderer::readTargetPixels() {
    std::vector<uint8_t> pixels;
    if (!ready_) return pixels;
    flush();
    const Surface& s = targets_.empty() ? default_ : targets_.back().surface;
    if (targets_.empty()) glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
    pixels.resize(size_t(s.width) * s.height * 4);
    glReadPixels(0, 0, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (!s.topRowFirst) {
        // glReadPixels starts at the bottom row, so rows are swapped in pairs. With a height of 5,
        // rows 0 and 1 trade with 4 and 3, and row 2 stays.
        const size_t row = size_t(s.width) * 4;
        for (int y = 0; y < s.height / 2; ++y)
            std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                             pixels.begin() + (s.height - 1 - y) * row);
    }
    return pixels;
}

// Works only for a texture that has been a target, because it needs the cached framebuffer;
// otherwise the result is empty. Targets are drawn top row first, so no flip is needed.
std::vector<uint8_t> Renderer::readTexturePixels(Texture2D* target) {
    std::vector<uint8_t> pixels;
    if (!ready_ || !target || !target->glName) return pixels;
    auto it = framebuffers_.find(target->glName);
    if (it == framebuffers_.end()) return pixels;
    // The waiting quads belong to the current target, so they are drawn before another framebuffer
    // is bound.
    flush();
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.framebuffer);
    pixels.resize(size_t(target->getPixelsWide()) * target->getPixelsHigh() * 4);
    glReadPixels(0, 0, target->getPixelsWide(), target->getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER,
                      targets_.empty() ? default_.framebuffer : targets_.back().surface.framebuffer);
    return pixels;
}

// --- clipping ----------------------------------------------------------------------------
//
// Level d owns stencil bit d. Its mask writes 1 where the stencil shape drew (inside the levels
// around it); content then needs bit d = 1, or 0 when the level is inverted. When a level ends
// its bit is cleared again over the mask's bounds, so every bit is 0 outside the active levels.
// A level that is a pixel-aligned rectangle alone is the scissor only: its bit stays 0.

uint32_t Renderer::expectedClipBits(const Target& t, int depth) const {
    uint32_t bits = 0;
    for (int i = 0; i < depth; ++i)
        if (!t.clipInverted[i] && !t.clipRectOnly[i]) bits |= 1u << i;
    return bits;
}

void Renderer::applyClipTest() {
    Target& t = targets_.back();
    // The bounds of every level's mask that shows what is inside it, intersected.
    t.scissored = false;
    uint32_t stencilLevels = 0;
    for (int i = 0; i < t.clipDepth; ++i) {
        if (!t.clipRectOnly[i]) stencilLevels |= 1u << i;
        if (t.clipInverted[i] || (!t.clipRectOnly[i] && !t.surface.hasStencil)) continue;
        const Rect& m = t.maskPixels[i];
        if (!t.scissored) {
            t.scissor = m;
        } else {
            const float x0 = std::max(t.scissor.getMinX(), m.getMinX()), y0 = std::max(t.scissor.getMinY(), m.getMinY());
            const float x1 = std::min(t.scissor.getMaxX(), m.getMaxX()), y1 = std::min(t.scissor.getMaxY(), m.getMaxY());
            t.scissor = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
        }
        t.scissored = true;
    }
    if (t.scissored) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(t.scissor.origin.x), GLint(t.scissor.origin.y), GLsizei(t.scissor.size.width),
                  GLsizei(t.scissor.size.height));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    if (stencilLevels == 0 || !t.surface.hasStencil) {
        glDisable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, GLint(expectedClipBits(t, t.clipDepth)), stencilLevels);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0);
}

bool Renderer::beginClip(bool inverted, float alphaThreshold) {
    if (!ready_ || targets_.empty() || maskPass_) return false;
    Target& t = targets_.back();
    if (!t.surface.hasStencil || t.clipDepth >= kMaxClipDepth) {
        static bool told = false;
        if (!told)
            log("Renderer: clipping is not available here (no stencil or %d levels used)", kMaxClipDepth);
        told = true;
        return false;
    }
    flush();
    const int d = t.clipDepth;
    const uint32_t bit = 1u << d, below = bit - 1;
    t.clipInverted[d] = inverted;
    t.clipRectOnly[d] = false;
    t.maskPixels[d] = Rect{};
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, GLint(expectedClipBits(t, d) | bit), below);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glStencilMask(bit);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    maskPass_ = true;
    maskThreshold_ = alphaThreshold;
    maskMinX_ = maskMinY_ = std::numeric_limits<float>::max();
    maskMaxX_ = maskMaxY_ = std::numeric_limits<float>::lowest();
    batchTexture_ = nullptr;  // the next quads pick the mask shader
    return true;
}

bool Renderer::beginClipRect(const AffineTransform& world, const Rect& rect) {
    if (!ready_ || targets_.empty() || maskPass_) return false;
    Target& t = targets_.back();
    if (t.clipDepth >= kMaxClipDepth) return false;
    const AffineTransform m = projected(world);
    if (m.b != 0 || m.c != 0) return false;
    // The rectangle's edges in window pixels: where they are whole, the scissor keeps exactly the pixels
    // whose centres a mask of it would cover.
    const Rect& vp = t.viewport;
    const auto windowX = [&](float x) { return vp.origin.x + (m.a * x + m.tx + 1) * 0.5f * vp.size.width; };
    const auto windowY = [&](float y) { return vp.origin.y + (m.d * y + m.ty + 1) * 0.5f * vp.size.height; };
    float x0 = windowX(rect.getMinX()), x1 = windowX(rect.getMaxX());
    float y0 = windowY(rect.getMinY()), y1 = windowY(rect.getMaxY());
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    constexpr float kWhole = 1e-3f;
    for (float* v : {&x0, &x1, &y0, &y1}) {
        const float r = std::round(*v);
        if (std::fabs(*v - r) > kWhole) return false;
        *v = r;
    }
    flush();
    const int d = t.clipDepth;
    t.clipInverted[d] = false;
    t.clipRectOnly[d] = true;
    t.maskPixels[d] = Rect{x0, y0, x1 - x0, y1 - y0};
    t.clipDepth = d + 1;
    applyClipTest();
    return true;
}

void Renderer::endClipMask() {
    if (!maskPass_) return;
    // The mask's last quads need the stencil writes and the closed colour mask, so they are drawn
    // before either changes.
    flush();
    maskPass_ = false;
    batchTexture_ = nullptr;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    Target& t = targets_.back();
    const int d = t.clipDepth;
    if (maskMinX_ <= maskMaxX_) {
        const Rect& vp = t.viewport;
        // Maps clip space to pixels: with a viewport at x = 150 and 1620 wide, -0.5 gives 150 +
        // 0.25 * 1620 = 555 and 0.5 gives 1365.
        const float x0 = vp.origin.x + (maskMinX_ + 1) * 0.5f * vp.size.width;
        const float x1 = vp.origin.x + (maskMaxX_ + 1) * 0.5f * vp.size.width;
        const float y0 = vp.origin.y + (maskMinY_ + 1) * 0.5f * vp.size.height;
        const float y1 = vp.origin.y + (maskMaxY_ + 1) * 0.5f * vp.size.height;
        // Rounding outwards with one more pixel on each side covers edge pixels: 555 to 1365
        // becomes 554 to 1366, a width of 812.
        const float left = std::floor(x0) - 1, bottom = std::floor(y0) - 1;
        t.maskPixels[d] = Rect{left, bottom, std::ceil(x1) + 1 - left, std::ceil(y1) + 1 - bottom};
    }
    // The level counts only from here on, so the mask itself was tested against the outer levels
    // alone.
    t.clipDepth = d + 1;
    applyClipTest();
}

void Renderer::endClip() {
    if (targets_.empty()) return;
    if (maskPass_) endClipMask();
    Target& t = targets_.back();
    if (t.clipDepth == 0) return;
    flush();
    const int d = --t.clipDepth;
    const Rect& r = t.maskPixels[d];
    if (!t.clipRectOnly[d] && r.size.width > 0 && r.size.height > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(GLint(r.origin.x), GLint(r.origin.y), GLsizei(r.size.width), GLsizei(r.size.height));
        glStencilMask(1u << d);
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    applyClipTest();
}

// --- masked content ---------------------------------------------------------------------
//
// A clipping level whose mask is one quad costs a flush before its mask, one after it and one after its
// content, so levels side by side (a jigsaw's pieces) draw three times each. Drawn instead with the mask
// sampled in the content's own shader, the content joins the runs of its texture and mask texture like
// any other quad, and the stencil is not touched.

bool Renderer::beginMaskedContent(const AffineTransform& maskWorld, Texture2D* maskTexture, const Quad& q,
                                  float alphaThreshold) {
    if (!maskedContentOn_ || !ready_ || targets_.empty() || maskPass_ || masking_ || !maskTexture ||
        !(alphaThreshold < 1))
        return false;
    // The vertex alpha enters as one factor: a mask whose corners differ in it goes through the stencil.
    if (q.bl.a != q.br.a || q.bl.a != q.tl.a || q.bl.a != q.tr.a) return false;
    const AffineTransform m = projected(maskWorld);
    const Vec2 bl = m.apply(Vec2{q.bl.x, q.bl.y}), br = m.apply(Vec2{q.br.x, q.br.y});
    const Vec2 tl = m.apply(Vec2{q.tl.x, q.tl.y}), tr = m.apply(Vec2{q.tr.x, q.tr.y});
    // (s, t) across the quad: s along bl→br, t along bl→tl; a quad that is no parallelogram (or has no
    // area) is left to the stencil.
    const AffineTransform quadToClip{br.x - bl.x, br.y - bl.y, tl.x - bl.x, tl.y - bl.y, bl.x, bl.y};
    const float det = quadToClip.a * quadToClip.d - quadToClip.b * quadToClip.c;
    const float extent = std::fabs(quadToClip.a) + std::fabs(quadToClip.b) + std::fabs(quadToClip.c) +
                         std::fabs(quadToClip.d);
    if (!(std::fabs(det) > 1e-6f * extent * extent)) return false;
    const Vec2 far = quadToClip.apply(Vec2{1, 1});
    if (std::fabs(far.x - tr.x) > 1e-4f * extent || std::fabs(far.y - tr.y) > 1e-4f * extent) return false;
    const uint32_t name = prepareTexture(maskTexture);
    if (!name) return false;
    clipToMaskQuad_ = quadToClip.inverse();
    // A sheet frame's coordinates (turned or not) are affine across its quad, as the mask pass
    // interpolates them.
    maskQuadToUv_ = {q.br.u - q.bl.u, q.br.v - q.bl.v, q.tl.u - q.bl.u, q.tl.v - q.bl.v, q.bl.u, q.bl.v};
    maskCorners_[0] = bl, maskCorners_[1] = br, maskCorners_[2] = tl, maskCorners_[3] = tr;
    maskUVs_[0] = {q.bl.u, q.bl.v}, maskUVs_[1] = {q.br.u, q.br.v};
    maskUVs_[2] = {q.tl.u, q.tl.v}, maskUVs_[3] = {q.tr.u, q.tr.v};
    if (!maskVertices_) maskVertices_ = std::make_unique<MaskVertex[]>(kMaxVertices);
    maskTexture_ = name;
    maskedThreshold_ = alphaThreshold;
    maskAlpha_ = float(q.bl.a) / 255.f;
    masking_ = true;
    batchTexture_ = nullptr;  // the next quads pick the masked shader
    return true;
}

void Renderer::endMaskedContent() {
    if (!masking_) return;
    masking_ = false;
    batchTexture_ = nullptr;
}

const Quad* Renderer::fitToMask(const AffineTransform& m, const Quad* quads, size_t& count, bool& maskShaped) {
    maskShaped = false;
    if (m.a * m.d - m.b * m.c == 0) return quads;
    const AffineTransform toLocal = m.inverse();
    // The mask's bounds in the quads' own space.
    float box[4];
    emptyBox(box);
    for (const Vec2& corner : maskCorners_) {
        const Vec2 p = toLocal.apply(corner);
        const float point[4] = {p.x, p.y, p.x, p.y};
        growBox(box, point);
    }
    fittedQuads_.clear();  // keeps its room: it grows only to the most quads one piece of content has
    for (size_t i = 0; i < count; ++i) {
        const Quad& q = quads[i];
        uint32_t colors[4];
        std::memcpy(&colors[0], &q.bl.r, 4), std::memcpy(&colors[1], &q.br.r, 4);
        std::memcpy(&colors[2], &q.tl.r, 4), std::memcpy(&colors[3], &q.tr.r, 4);
        const bool upright = q.bl.x == q.tl.x && q.br.x == q.tr.x && q.bl.y == q.br.y && q.tl.y == q.tr.y &&
                             q.bl.x != q.br.x && q.bl.y != q.tl.y;
        if (!upright || colors[0] != colors[1] || colors[0] != colors[2] || colors[0] != colors[3]) {
            fittedQuads_.push_back(q);  // drawn whole: the shader still keeps only what is inside the mask
            continue;
        }
        // The texture coordinates of a point of the quad's plane (affine across the quad).
        const auto at = [&](float x, float y) {
            const float fx = (x - q.bl.x) / (q.br.x - q.bl.x), fy = (y - q.bl.y) / (q.tl.y - q.bl.y);
            QuadVertex v = q.bl;
            v.x = x, v.y = y;
            v.u = q.bl.u + fx * (q.br.u - q.bl.u) + fy * (q.tl.u - q.bl.u);
            v.v = q.bl.v + fx * (q.br.v - q.bl.v) + fy * (q.tl.v - q.bl.v);
            return v;
        };
        const float qx0 = std::min(q.bl.x, q.br.x), qx1 = std::max(q.bl.x, q.br.x);
        const float qy0 = std::min(q.bl.y, q.tl.y), qy1 = std::max(q.bl.y, q.tl.y);
        if (count == 1 && box[0] > qx0 && box[2] < qx1 && box[1] > qy0 && box[3] < qy1) {
            // One quad that covers the whole mask (a picture behind a piece): drawn as the mask quad itself,
            // the very corners the mask pass would draw, so the rasteriser covers exactly the pixels the
            // stencil would have marked.
            Quad shaped;
            QuadVertex* corners[4] = {&shaped.bl, &shaped.br, &shaped.tl, &shaped.tr};
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = toLocal.apply(maskCorners_[k]);
                *corners[k] = at(p.x, p.y);
                corners[k]->x = maskCorners_[k].x, corners[k]->y = maskCorners_[k].y;
            }
            fittedQuads_.push_back(shaped);
            maskShaped = true;
            break;
        }
        const float x0 = std::max(qx0, box[0]), x1 = std::min(qx1, box[2]);
        const float y0 = std::max(qy0, box[1]), y1 = std::min(qy1, box[3]);
        if (!(x0 < x1 && y0 < y1)) continue;  // wholly outside the mask: nothing of it shows
        // The corners keep their sides (a quad may run right to left or top to bottom).
        const float left = q.bl.x < q.br.x ? x0 : x1, right = q.bl.x < q.br.x ? x1 : x0;
        const float bottom = q.bl.y < q.tl.y ? y0 : y1, top = q.bl.y < q.tl.y ? y1 : y0;
        fittedQuads_.push_back({at(left, bottom), at(right, bottom), at(left, top), at(right, top)});
    }
    count = fittedQuads_.size();
    return fittedQuads_.data();
}

void Renderer::writeMaskVertices(size_t first, bool maskShaped) {
    if (maskShaped) {
        // The mask quad's own corners: its own texture coordinates, and inside it by construction (the
        // test at its edges is the rasteriser's, as in the mask pass).
        for (int k = 0; k < 4; ++k)
            maskVertices_[first + k] = {maskUVs_[k].x, maskUVs_[k].y, 0.5f, 0.5f, maskAlpha_};
        return;
    }
    const AffineTransform& st = clipToMaskQuad_;
    const AffineTransform& uv = maskQuadToUv_;
    for (size_t i = first; i < vertexCount_; ++i) {
        const Vec2 p = st.apply(Vec2{vertices_[i].x, vertices_[i].y});
        const Vec2 t = uv.apply(p);
        maskVertices_[i] = {t.x, t.y, p.x, p.y, maskAlpha_};
    }
}

}  // namespace engine
