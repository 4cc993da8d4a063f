// Sprite batching against other 2D renderers on the same work: N sprites
// (N = 1k, 10k, 50k, 100k by default; nine in ten from a 512 px sheet, the
// rest from a 256 px one, linear filtering, premultiplied blending), every
// one moving, turning, scaled and tinted anew each frame, drawn offscreen at
// 1024 x 614 by:
//   ours sprites   the scene graph: setPosition/setRotation/setScale/setColor on each Sprite, renderScene
//   ours still     the same scene with nothing set again after frame 0: the cost of drawing a scene that
//                  stands still (menus, a paused game), where each node keeps last frame's world transform
//   ours quads     one drawQuads per sprite with its transform and colour, no scene graph
//   raw GLES2      the floor: corners transformed on the CPU into one vertex array, one draw per sheet run
//   SDL2           SDL_Renderer (opengles2, batching on, linear scaling), SDL_RenderCopyExF per sprite
//   SFML vertices  sf::VertexArray of quads filled through sf::Transform, one draw per sheet
//   SFML sprites   an sf::Sprite per sprite, drawn one by one
// For each N the peers take turns block by block (a few unmeasured frames at
// the start of each block, then the measured ones), for several rounds, so
// a busy machine slows them all alike. Per peer and N it prints, as median
// [min-max] over the rounds of each block's median: the drawing thread's CPU
// time to build and submit a frame, the same thread's CPU for the whole frame
// with glFinish (with LP_NUM_THREADS=0 llvmpipe rasterises on that thread, so
// this is the frame's whole CPU), and the wall time of it; then ours / each
// peer, and the draw calls of a frame, counted for every peer: ours by the
// renderer, SDL's outside SDL by wrapping the GL draw functions it looks up
// (draw_call_counter.cpp), SFML's by this program's own glDrawArrays, which
// SFML's library binds to before the GL library's.
//
// Each peer's last frame is read back and compared with ours of the same
// frame: the bench fails (exit 1) when more than 0.01 % of its pixels differ
// from ours by more than 2 levels in any channel, so every figure is for the
// same picture.
//
//   bench_render [--n 1000,10000,...] [--rounds R] [--frames F] [--warmup W] [--sprite-size PX]
//                [--peers ours,still,quads,raw,sdl,sfml-va,sfml-sprites]
//
// SDL runs on its offscreen video driver (EGL) unless SDL_VIDEODRIVER says otherwise. SFML needs an X
// display (Xvfb :99 & DISPLAY=:99); without one its peers are skipped.
//
// Wall time on a shared machine wanders. For a repeatable figure count instructions instead, only in the
// measured frames (warm-up frames, where the driver compiles its shaders, run through other functions),
// with tiny sprites so llvmpipe's rasterising stays cheap under valgrind:
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.out --toggle-collect='*measuredFrameOf*'
//       build/bench/bench/bench_render --n 1000,10000 --rounds 1 --frames 5 --warmup 2
//       --sprite-size 1 --peers ours,still,quads,raw,sdl                                 (one command line)
//   callgrind_annotate --inclusive=yes cg.out | grep measuredFrameOf
//
// Each measured function ran rounds x frames x (number of N) times; the per-sprite cost is the difference
// between two N divided by the difference in sprites.
//
// Here the driver is llvmpipe, which does the GPU's vertex and triangle work inside glDrawElements on this
// thread, so most of a peer's figure is the driver's. To see what each peer spends on its own (what a
// phone's CPU pays besides its driver), profile one peer at two N per run (--peers P --n 1000, then
// --n 10000) and split the profiles at the driver's door:
//
//   bench/gl_split.py P-1000.out P-10000.out 45000        (9,000 more sprites x 5 measured frames)

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef TAMIRO_BENCH_SFML
#include <SFML/Graphics.hpp>
#endif

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Ref.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

// SFML's library calls glDrawArrays through its import table; this program exports its own (see
// CMakeLists.txt), which the dynamic linker binds SFML to first. It counts and hands on to the GL
// library's. Our renderer and the raw peer draw with glDrawElements and SDL with what it looked up, so only
// SFML's draws pass here.
namespace {
std::atomic<long> g_drawArraysCalls{0};
}  // namespace

extern "C" __attribute__((visibility("default"))) void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    using DrawArrays = void (*)(GLenum, GLint, GLsizei);
    static const auto real = reinterpret_cast<DrawArrays>(dlsym(RTLD_NEXT, "glDrawArrays"));
    g_drawArraysCalls.fetch_add(1, std::memory_order_relaxed);
    if (real) real(mode, first, count);
}

namespace {

constexpr int kWidth = 1024, kHeight = 614;
constexpr int kCell = 32, kCellsA = 16, kCellsB = 8;  // sheet A 512 px, sheet B 256 px
constexpr float kPi = 3.14159265f;

struct Options {
    std::vector<int> counts = {1000, 10000, 50000, 100000};
    int rounds = 5;
    int frames = 30;
    int warmup = 3;
    int spriteSize = 32;
    std::string peers = "ours,still,quads,raw,sdl,sfml-va,sfml-sprites";
    bool wants(const char* peer) const {
        const std::string list = "," + peers + ",";
        return list.find(std::string(",") + peer + ",") != std::string::npos;
    }
};

/// A sheet of cells x cells pictures of kCell px each, every one a different colour pattern, premultiplied.
std::vector<uint8_t> sheetPixels(int cells, int seed) {
    const int size = cells * kCell;
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x / kCell, cy = y / kCell, lx = x % kCell, ly = y % kCell;
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            const bool edge = lx == 0 || ly == 0 || lx == kCell - 1 || ly == kCell - 1;
            const uint8_t a = edge ? 128 : 255;
            p[0] = uint8_t(((cx * 37 + seed * 91) % 256) * a / 255);
            p[1] = uint8_t(((cy * 53 + seed * 17) % 256) * a / 255);
            p[2] = uint8_t(((cx + cy) * 29 % 256) * a / 255);
            p[3] = a;
        }
    return px;
}

/// One sprite's fixed part: its sheet and cell, where and how it starts, how it moves.
struct SpriteSeed {
    int sheet;
    int srcX, srcY;  // top-left pixel of its cell
    float x0, y0, vx, vy, angle0, spin, scale;
    uint8_t r, g, b;
};

/// Where a sprite is in frame f (design coordinates, y up, degrees clockwise) and its tint.
struct SpriteState {
    float x, y, angle, scale;
    uint8_t r, g, b;
};

std::vector<SpriteSeed> makeSeeds(int n) {
    std::mt19937 rng(42);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000) / 10000.f; };
    std::vector<SpriteSeed> seeds;
    seeds.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Sheet A first, then B: each peer draws them in this order, so two texture runs per frame.
        const int sheet = i < n - n / 10 ? 0 : 1, cells = sheet == 0 ? kCellsA : kCellsB;
        const int c = int(rng() % unsigned(cells * cells));
        seeds.push_back({sheet, (c % cells) * kCell, (c / cells) * kCell, uniform(0, kWidth),
                         uniform(0, kHeight), uniform(-3, 3), uniform(-3, 3), uniform(0, 360), uniform(-4, 4),
                         uniform(0.5f, 1.5f), uint8_t(rng() % 256), uint8_t(rng() % 256),
                         uint8_t(rng() % 256)});
    }
    return seeds;
}

float wrap(float v, float size) {
    v = std::fmod(v, size);
    return v < 0 ? v + size : v;
}

/// Every sprite in frame f: the same for every peer whatever order they run in.
void stateAt(const std::vector<SpriteSeed>& seeds, int f, std::vector<SpriteState>& out) {
    out.resize(seeds.size());
    const uint8_t pulse = uint8_t(f * 5);
    for (size_t i = 0; i < seeds.size(); ++i) {
        const SpriteSeed& s = seeds[i];
        out[i] = {wrap(s.x0 + s.vx * f, kWidth), wrap(s.y0 + s.vy * f, kHeight),
                  s.angle0 + s.spin * f,         s.scale,
                  uint8_t(s.r ^ pulse),          s.g,
                  uint8_t(s.b + pulse)};
    }
}

double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
}

/// A renderer under test. begin() makes its context current; frame() builds and submits one frame;
/// finish() waits until the GPU has drawn it.
class Peer {
public:
    virtual ~Peer() = default;
    virtual const char* name() const = 0;
    virtual bool setUp(const std::vector<SpriteSeed>& seeds, int spriteSize) = 0;
    virtual void begin() = 0;
    virtual void frame(const std::vector<SpriteState>& state) = 0;
    virtual void finish() { glFinish(); }
    virtual void end() {}
    /// Draw calls in the last frame, or -1 when the peer does not say.
    virtual int drawCalls() const { return -1; }
    /// The last frame's RGBA8 pixels, first row = top (empty when the peer cannot give them); called on the
    /// peer's thread between begin() and end().
    virtual std::vector<uint8_t> readPixels() { return {}; }
    /// Runs job on the thread whose GL context this peer draws with.
    virtual void onItsThread(const std::function<void()>& job) { job(); }
};

// The measured frames and the warm-up ones go through different functions, so callgrind can count only the
// measured ones. Separate names per peer so its report tells them apart.
#define FRAME_FUNCTIONS(tag)                                                                       \
    __attribute__((noipa)) void measuredFrameOf##tag(Peer& p, const std::vector<SpriteState>& s) { \
        p.frame(s);                                                                                \
    }                                                                                              \
    __attribute__((noipa)) void warmUpFrameOf##tag(Peer& p, const std::vector<SpriteState>& s) {   \
        p.frame(s);                                                                                \
    }
FRAME_FUNCTIONS(Ours)
FRAME_FUNCTIONS(OursStill)
FRAME_FUNCTIONS(OursQuads)
FRAME_FUNCTIONS(RawGles2)
FRAME_FUNCTIONS(Sdl2)
FRAME_FUNCTIONS(SfmlVertexArray)
FRAME_FUNCTIONS(SfmlSprites)
#undef FRAME_FUNCTIONS

// --- ours ------------------------------------------------------------------------------

/// Our context and the sheets as our textures, shared by the peers that draw through it.
struct OurGl {
    std::unique_ptr<OffscreenContext> gl;
    RefPtr<Texture2D> sheets[2];
};

class OursSprites : public Peer {
public:
    /// still: the sprites keep where frame 0 put them (nothing is set again), so every frame draws the same
    /// picture and each node's world transform from the frame before is still good.
    OursSprites(OurGl& gl, bool still) : gl_(gl), still_(still) {}
    const char* name() const override { return still_ ? "ours, still scene" : "ours, Sprites in a scene"; }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        scene_ = Scene::create();
        sprites_.clear();
        for (const SpriteSeed& s : seeds) {
            Texture2D* tex = gl_.sheets[s.sheet].get();
            Sprite* sprite = Sprite::createWithSpriteFrame(
                SpriteFrame::create(tex, Rect{float(s.srcX), float(s.srcY), float(size), float(size)}));
            scene_->addChild(sprite);
            sprites_.push_back(sprite);
        }
        AutoreleasePool::current().drain();
        if (still_) {
            std::vector<SpriteState> first;
            stateAt(seeds, 0, first);
            place(first);
        }
        return true;
    }
    void begin() override { gl_.gl->makeCurrent(); }
    void frame(const std::vector<SpriteState>& state) override {
        if (!still_) place(state);
        gl_.gl->renderScene(scene_.get());
    }
    int drawCalls() const override { return gl_.gl->getRenderer().getFrameStats().drawCalls; }
    std::vector<uint8_t> readPixels() override { return gl_.gl->readPixels(); }
    bool isStill() const { return still_; }

private:
    void place(const std::vector<SpriteState>& state) {
        for (size_t i = 0; i < sprites_.size(); ++i) {
            const SpriteState& s = state[i];
            Sprite* sprite = sprites_[i];
            sprite->setPosition(s.x, s.y);
            sprite->setRotation(s.angle);
            sprite->setScale(s.scale);
            sprite->setColor({s.r, s.g, s.b});
        }
    }
    OurGl& gl_;
    bool still_;
    RefPtr<Scene> scene_;
    std::vector<Sprite*> sprites_;
};

/// The batcher alone: each sprite's quad with its own world transform and colour, one drawQuads call each.
class OursQuads : public Peer {
public:
    explicit OursQuads(OurGl& gl) : gl_(gl) {}
    const char* name() const override { return "ours, drawQuads per sprite"; }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        field_ = createAutoreleased<Field>();
        scene_ = Scene::create();
        scene_->addChild(field_);
        field_->items.clear();
        for (const SpriteSeed& s : seeds) {
            Texture2D* tex = gl_.sheets[s.sheet].get();
            const float w = float(tex->getPixelsWide()), h = float(tex->getPixelsHigh());
            const float u0 = s.srcX / w, u1 = (s.srcX + size) / w, v0 = s.srcY / h, v1 = (s.srcY + size) / h;
            const float e = size / 2.f;
            Quad q;
            q.bl = {-e, -e, u0, v1};
            q.br = {e, -e, u1, v1};
            q.tl = {-e, e, u0, v0};
            q.tr = {e, e, u1, v0};
            field_->items.push_back({tex, q});
        }
        AutoreleasePool::current().drain();
        return true;
    }
    void begin() override { gl_.gl->makeCurrent(); }
    void frame(const std::vector<SpriteState>& state) override {
        field_->state = &state;
        gl_.gl->renderScene(scene_.get());
    }
    int drawCalls() const override { return gl_.gl->getRenderer().getFrameStats().drawCalls; }
    std::vector<uint8_t> readPixels() override { return gl_.gl->readPixels(); }

private:
    struct Item {
        Texture2D* texture;
        Quad quad;
    };
    struct Field : Node {
        std::vector<Item> items;
        const std::vector<SpriteState>* state = nullptr;
        void draw(Renderer& renderer, const AffineTransform& world) override {
            for (size_t i = 0; i < items.size(); ++i) {
                const SpriteState& s = (*state)[i];
                const float rad = -s.angle * kPi / 180, cs = std::cos(rad) * s.scale,
                            sn = std::sin(rad) * s.scale;
                const AffineTransform local{cs, sn, -sn, cs, s.x, s.y};
                Quad& q = items[i].quad;
                for (QuadVertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) v->r = s.r, v->g = s.g, v->b = s.b;
                drawQuads(renderer, world * local, items[i].texture, &q, 1, BlendFunc::alphaPremultiplied());
            }
        }
    };
    OurGl& gl_;
    RefPtr<Scene> scene_;
    Field* field_ = nullptr;
};

// --- the raw GLES2 floor -----------------------------------------------------------------

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

/// What a hand-written batch costs: corners through the sprite's transform and the projection on the CPU into
/// one array, one buffer upload and draw per sheet run (32-bit indices, as our renderer uses for big batches
/// of quads: 131,072 quads a draw at most).
class RawGles2 : public Peer {
public:
    explicit RawGles2(OurGl& gl) : gl_(gl) {}
    ~RawGles2() override {
        if (!program_) return;
        gl_.gl->makeCurrent();
        glDeleteProgram(program_);
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteTextures(2, textures_);
    }
    const char* name() const override { return "raw GLES2 batch (floor)"; }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        seeds_ = &seeds;
        size_ = size;
        gl_.gl->makeCurrent();
        if (!program_) build();
        vertices_.resize(seeds.size() * 4);
        return program_ != 0;
    }
    void begin() override { gl_.gl->makeCurrent(); }
    void frame(const std::vector<SpriteState>& state) override {
        const Renderer::Surface& screen = gl_.gl->getRenderer().getDefaultSurface();
        glBindFramebuffer(GL_FRAMEBUFFER, screen.framebuffer);
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, u)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, r)));
        for (int a = 0; a < 3; ++a) glEnableVertexAttribArray(GLuint(a));
        // Top row first, as our offscreen surface is: y flips in the projection.
        const float px = 2.f / kWidth, py = -2.f / kHeight, e = size_ / 2.f;
        const std::vector<SpriteSeed>& seeds = *seeds_;
        draws_ = 0;
        size_t runStart = 0;
        for (size_t i = 0; i < seeds.size(); ++i) {
            const SpriteSeed& sd = seeds[i];
            const SpriteState& s = state[i];
            const float w = sd.sheet == 0 ? kCellsA * kCell : kCellsB * kCell;
            const float u0 = sd.srcX / w, u1 = (sd.srcX + size_) / w, v0 = sd.srcY / w,
                        v1 = (sd.srcY + size_) / w;
            const float rad = -s.angle * kPi / 180, cs = std::cos(rad) * s.scale * e,
                        sn = std::sin(rad) * s.scale * e;
            Vertex* v = &vertices_[i * 4];
            const float cx[4] = {-1, 1, -1, 1}, cy[4] = {-1, -1, 1, 1};
            const float us[4] = {u0, u1, u0, u1}, vs[4] = {v1, v1, v0, v0};
            for (int k = 0; k < 4; ++k) {
                const float x = s.x + cs * cx[k] - sn * cy[k], y = s.y + sn * cx[k] + cs * cy[k];
                v[k] = {x * px - 1, y * py + 1, us[k], vs[k], s.r, s.g, s.b, 255};
            }
            const bool last = i + 1 == seeds.size();
            if (last || seeds[i + 1].sheet != sd.sheet || i + 1 - runStart == kMaxQuads) {
                glBindTexture(GL_TEXTURE_2D, textures_[sd.sheet]);
                const size_t quads = i + 1 - runStart;
                glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(quads * 4 * sizeof(Vertex)),
                             &vertices_[runStart * 4], GL_STREAM_DRAW);
                glDrawElements(GL_TRIANGLES, GLsizei(quads * 6), GL_UNSIGNED_INT, nullptr);
                ++draws_;
                runStart = i + 1;
            }
        }
    }
    void end() override {
        // Our renderer binds its own state again at its next frame; the buffers bound here are let go.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    int drawCalls() const override { return draws_; }
    std::vector<uint8_t> readPixels() override { return gl_.gl->readPixels(); }

private:
    static constexpr size_t kMaxQuads = Renderer::kMaxBigQuads;
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    void build() {
        const char* vs =
            "attribute vec2 p; attribute vec2 t; attribute vec4 c; varying vec2 vt; varying vec4 vc;\n"
            "void main() { gl_Position = vec4(p, 0.0, 1.0); vt = t; vc = c; }\n";
        const char* fs =
            "precision mediump float; uniform sampler2D s; varying vec2 vt; varying vec4 vc;\n"
            "void main() { gl_FragColor = texture2D(s, vt) * vc; }\n";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(program_, 0, "p");
        glBindAttribLocation(program_, 1, "t");
        glBindAttribLocation(program_, 2, "c");
        glLinkProgram(program_);
        GLint ok = 0;
        glGetProgramiv(program_, GL_LINK_STATUS, &ok);
        if (!ok) {
            std::printf("raw GLES2: the program does not link\n");
            program_ = 0;
            return;
        }
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        std::vector<uint32_t> idx(kMaxQuads * 6);
        for (size_t q = 0; q < kMaxQuads; ++q) {
            const auto b = uint32_t(q * 4);
            const uint32_t quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            std::memcpy(&idx[q * 6], quad, sizeof quad);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                     GL_STATIC_DRAW);
        glGenTextures(2, textures_);
        for (int s = 0; s < 2; ++s) {
            const int cells = s == 0 ? kCellsA : kCellsB, size = cells * kCell;
            const std::vector<uint8_t>& px = gl_.sheets[s]->getPixels();
            glBindTexture(GL_TEXTURE_2D, textures_[s]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        }
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "s"), 0);
    }
    OurGl& gl_;
    const std::vector<SpriteSeed>* seeds_ = nullptr;
    int size_ = 32;
    GLuint program_ = 0, vbo_ = 0, ibo_ = 0, textures_[2] = {};
    std::vector<Vertex> vertices_;
    int draws_ = 0;
};

// --- SDL2 --------------------------------------------------------------------------------

class Sdl2 : public Peer {
public:
    ~Sdl2() override {
        if (!renderer_) return;
        SDL_GL_MakeCurrent(window_, context_);
        for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    const char* name() const override { return "SDL2 opengles2, batching"; }
    bool open(const std::vector<uint8_t> (&px)[2]) {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL's draw calls are counted by the EGL library it is given (draw_call_counter.cpp).
        if (!std::getenv("SDL_VIDEO_EGL_DRIVER")) setenv("SDL_VIDEO_EGL_DRIVER", TAMIRO_DRAW_CALL_COUNTER, 1);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::printf("SDL2: cannot start video: %s\n", SDL_GetError());
            return false;
        }
        window_ = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        renderer_ = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED) : nullptr;
        if (!renderer_) {
            std::printf("SDL2: no opengles2 renderer: %s\n", SDL_GetError());
            return false;
        }
        context_ = SDL_GL_GetCurrentContext();
        SDL_RendererInfo info;
        SDL_GetRendererInfo(renderer_, &info);
        if (void* counter = dlopen(TAMIRO_DRAW_CALL_COUNTER, RTLD_NOW | RTLD_NOLOAD))
            drawCallTotal_ = reinterpret_cast<long (*)()>(dlsym(counter, "drawCallCounterTotal"));
        if (drawCallTotal_ && drawCallTotal_() < 0) drawCallTotal_ = nullptr;
        std::printf("SDL2 %s renderer on the %s video driver, draw calls %s\n", info.name,
                    SDL_GetCurrentVideoDriver(),
                    drawCallTotal_ ? "counted through its EGL look-ups"
                                   : "not counted (it did not load the counter)");
        const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        for (int s = 0; s < 2; ++s) {
            const int size = (s == 0 ? kCellsA : kCellsB) * kCell;
            SDL_Texture* tex =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
            SDL_UpdateTexture(tex, nullptr, px[s].data(), size * 4);
            SDL_SetTextureBlendMode(tex, premultiplied);
            SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
            textures_[s] = tex;
        }
        return true;
    }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        seeds_ = &seeds;
        size_ = size;
        return renderer_ != nullptr;
    }
    void begin() override {
        // SDL skips a make-current it thinks is done already; another context was current in between.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_MakeCurrent(window_, context_);
    }
    void frame(const std::vector<SpriteState>& state) override {
        const long drawnBefore = drawCallTotal_ ? drawCallTotal_() : 0;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const std::vector<SpriteSeed>& seeds = *seeds_;
        const float side = float(size_);
        for (size_t i = 0; i < seeds.size(); ++i) {
            const SpriteSeed& sd = seeds[i];
            const SpriteState& s = state[i];
            SDL_Texture* tex = textures_[sd.sheet];
            SDL_SetTextureColorMod(tex, s.r, s.g, s.b);
            const SDL_Rect src{sd.srcX, sd.srcY, size_, size_};
            const float w = side * s.scale;
            const SDL_FRect dst{s.x - w / 2, float(kHeight) - s.y - w / 2, w, w};
            SDL_RenderCopyExF(renderer_, tex, &src, &dst, s.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(renderer_);
        if (drawCallTotal_) drawCalls_ = int(drawCallTotal_() - drawnBefore);
    }
    void end() override { SDL_GL_MakeCurrent(window_, nullptr); }
    int drawCalls() const override { return drawCallTotal_ ? drawCalls_ : -1; }
    std::vector<uint8_t> readPixels() override {
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), kWidth * 4) != 0)
            return {};
        return px;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_GLContext context_ = nullptr;
    SDL_Texture* textures_[2] = {};
    const std::vector<SpriteSeed>* seeds_ = nullptr;
    int size_ = 32;
    long (*drawCallTotal_)() = nullptr;
    int drawCalls_ = 0;
};

// --- SFML --------------------------------------------------------------------------------

#ifdef TAMIRO_BENCH_SFML
/// SFML's render texture and sheets, shared by its two peers, on a thread of their own: SFML keeps a GLX
/// context current on its thread whatever it is told, and the GL dispatch then makes no EGL context current
/// there. The main thread hands it whole blocks and waits, so the peers still take turns.
class SfmlGl {
public:
    SfmlGl() : thread_([this] { serve(); }) {}
    ~SfmlGl() {
        run([this] {
            target_.reset();
            sheets_[0].reset();
            sheets_[1].reset();
        });
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    /// Runs job on SFML's thread and returns when it is done.
    void run(const std::function<void()>& job) {
        std::unique_lock<std::mutex> lock(mutex_);
        job_ = &job;
        wake_.notify_all();
        done_.wait(lock, [this] { return job_ == nullptr; });
    }
    bool open(const std::vector<uint8_t> (&px)[2]) {
        bool ok = false;
        run([&] {
            target_ = std::make_unique<sf::RenderTexture>();
            if (!target_->create(kWidth, kHeight)) return;
            for (int s = 0; s < 2; ++s) {
                const unsigned size = unsigned((s == 0 ? kCellsA : kCellsB) * kCell);
                sheets_[s] = std::make_unique<sf::Texture>();
                if (!sheets_[s]->create(size, size)) return;
                sheets_[s]->update(px[s].data());
                sheets_[s]->setSmooth(true);
            }
            ok = true;
        });
        return ok;
    }
    sf::RenderTexture& target() { return *target_; }
    const sf::Texture& sheet(int s) const { return *sheets_[s]; }

private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || job_ != nullptr; });
            if (job_) {
                (*job_)();
                job_ = nullptr;
                done_.notify_all();
            } else if (quit_) {
                return;
            }
        }
    }
    std::unique_ptr<sf::RenderTexture> target_;
    std::unique_ptr<sf::Texture> sheets_[2];
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void()>* job_ = nullptr;
    bool quit_ = false;
    std::thread thread_;
};

const sf::BlendMode kSfmlPremultiplied(sf::BlendMode::One, sf::BlendMode::OneMinusSrcAlpha);

class SfmlPeer : public Peer {
public:
    explicit SfmlPeer(SfmlGl& gl) : gl_(gl) {}
    void onItsThread(const std::function<void()>& job) override { gl_.run(job); }
    void begin() override { gl_.target().setActive(true); }
    void frame(const std::vector<SpriteState>& state) final {
        const long before = g_drawArraysCalls.load(std::memory_order_relaxed);
        draw(state);
        drawCalls_ = int(g_drawArraysCalls.load(std::memory_order_relaxed) - before);
    }
    int drawCalls() const override { return drawCalls_; }
    std::vector<uint8_t> readPixels() override {
        const sf::Image image = gl_.target().getTexture().copyToImage();
        const uint8_t* p = image.getPixelsPtr();
        return p ? std::vector<uint8_t>(p, p + size_t(kWidth) * kHeight * 4) : std::vector<uint8_t>();
    }

protected:
    virtual void draw(const std::vector<SpriteState>& state) = 0;
    SfmlGl& gl_;

private:
    int drawCalls_ = -1;
};

class SfmlVertexArray : public SfmlPeer {
public:
    using SfmlPeer::SfmlPeer;
    const char* name() const override { return "SFML vertex array"; }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        seeds_ = &seeds;
        size_ = size;
        for (int s = 0; s < 2; ++s) arrays_[s] = sf::VertexArray(sf::Quads);
        for (const SpriteSeed& sd : seeds) arrays_[sd.sheet].resize(arrays_[sd.sheet].getVertexCount() + 4);
        return true;
    }
    void draw(const std::vector<SpriteState>& state) override {
        gl_.target().clear(sf::Color::Black);
        const std::vector<SpriteSeed>& seeds = *seeds_;
        const float e = size_ / 2.f;
        size_t next[2] = {0, 0};
        for (size_t i = 0; i < seeds.size(); ++i) {
            const SpriteSeed& sd = seeds[i];
            const SpriteState& s = state[i];
            sf::Transform t;
            t.translate(s.x, float(kHeight) - s.y).rotate(s.angle).scale(s.scale, s.scale);
            const sf::Color c(s.r, s.g, s.b);
            const float u0 = float(sd.srcX), v0 = float(sd.srcY), u1 = u0 + size_, v1 = v0 + size_;
            sf::Vertex* v = &arrays_[sd.sheet][next[sd.sheet]];
            next[sd.sheet] += 4;
            v[0] = sf::Vertex(t.transformPoint(-e, -e), c, {u0, v0});
            v[1] = sf::Vertex(t.transformPoint(e, -e), c, {u1, v0});
            v[2] = sf::Vertex(t.transformPoint(e, e), c, {u1, v1});
            v[3] = sf::Vertex(t.transformPoint(-e, e), c, {u0, v1});
        }
        for (int s = 0; s < 2; ++s)
            gl_.target().draw(arrays_[s],
                              sf::RenderStates(kSfmlPremultiplied, sf::Transform(), &gl_.sheet(s), nullptr));
        gl_.target().display();
    }

private:
    const std::vector<SpriteSeed>* seeds_ = nullptr;
    int size_ = 32;
    sf::VertexArray arrays_[2];
};

class SfmlSprites : public SfmlPeer {
public:
    using SfmlPeer::SfmlPeer;
    const char* name() const override { return "SFML sprite loop"; }
    bool setUp(const std::vector<SpriteSeed>& seeds, int size) override {
        sprites_.clear();
        for (const SpriteSeed& sd : seeds) {
            sprites_.emplace_back(gl_.sheet(sd.sheet), sf::IntRect(sd.srcX, sd.srcY, size, size));
            sprites_.back().setOrigin(size / 2.f, size / 2.f);
        }
        return true;
    }
    void draw(const std::vector<SpriteState>& state) override {
        gl_.target().clear(sf::Color::Black);
        const sf::RenderStates states(kSfmlPremultiplied);
        for (size_t i = 0; i < sprites_.size(); ++i) {
            const SpriteState& s = state[i];
            sf::Sprite& sprite = sprites_[i];
            sprite.setPosition(s.x, float(kHeight) - s.y);
            sprite.setRotation(s.angle);
            sprite.setScale(s.scale, s.scale);
            sprite.setColor(sf::Color(s.r, s.g, s.b));
            gl_.target().draw(sprite, states);
        }
        gl_.target().display();
    }

private:
    std::vector<sf::Sprite> sprites_;
};
#endif

// --- measuring ---------------------------------------------------------------------------

struct Figures {
    std::vector<double> submit, frameCpu, whole;  // block medians, ms
    std::vector<double> faults;                   // page faults per measured frame, each block
    int drawCalls = -1;
    std::vector<uint8_t> lastFrame;  // the pixels of the last block's last frame
};

/// Pixels of a that differ from b by more than 2 levels in some channel (sizes must match).
long pixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    long apart = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
        bool differs = false;
        for (int c = 0; c < 4; ++c) differs |= std::abs(int(a[i + c]) - int(b[i + c])) > 2;
        apart += differs;
    }
    return apart;
}

long pageFaults() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt + u.ru_majflt;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string spread(const std::vector<double>& v) {
    if (v.empty()) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.3f [%.3f-%.3f]", median(v), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end()));
    return text;
}

using FrameFn = void (*)(Peer&, const std::vector<SpriteState>&);

struct Entry {
    std::unique_ptr<Peer> peer;
    FrameFn measured, warmUp;
};

/// One block of a peer: warm-up frames, then measured ones; the block's medians go into fig.
void runBlockHere(Entry& e, const std::vector<SpriteSeed>& seeds, const Options& o, Figures& fig) {
    std::vector<SpriteState> state;
    std::vector<double> submit, frameCpu, whole;
    e.peer->begin();
    long faultsAtStart = 0;
    for (int f = 0; f < o.warmup + o.frames; ++f) {
        if (f == o.warmup) faultsAtStart = pageFaults();
        stateAt(seeds, f, state);
        const auto wall = Clock::now();
        const double cpu = threadCpuMs();
        (f < o.warmup ? e.warmUp : e.measured)(*e.peer, state);
        const double submitted = threadCpuMs() - cpu;
        e.peer->finish();
        const double cpuDone = threadCpuMs() - cpu;
        const double finished = std::chrono::duration<double, std::milli>(Clock::now() - wall).count();
        if (f >= o.warmup) submit.push_back(submitted), frameCpu.push_back(cpuDone), whole.push_back(finished);
    }
    fig.faults.push_back(double(pageFaults() - faultsAtStart) / o.frames);
    fig.drawCalls = e.peer->drawCalls();
    fig.lastFrame = e.peer->readPixels();
    e.peer->end();
    fig.submit.push_back(median(submit));
    fig.frameCpu.push_back(median(frameCpu));
    fig.whole.push_back(median(whole));
}

void runBlock(Entry& e, const std::vector<SpriteSeed>& seeds, const Options& o, Figures& fig) {
    e.peer->onItsThread([&] { runBlockHere(e, seeds, o, fig); });
}

std::vector<int> parseCounts(const char* list) {
    std::vector<int> out;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p) break;
        if (n > 0) out.push_back(int(n));
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--n" && hasValue)
            o.counts = parseCounts(argv[++i]);
        else if (arg == "--rounds" && hasValue)
            o.rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--frames" && hasValue)
            o.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--warmup" && hasValue)
            o.warmup = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--sprite-size" && hasValue)
            o.spriteSize = std::clamp(std::atoi(argv[++i]), 1, kCell);
        else if (arg == "--peers" && hasValue)
            o.peers = argv[++i];
        else {
            std::printf(
                "usage: %s [--n 1000,10000,...] [--rounds R] [--frames F] [--warmup W] [--sprite-size PX] "
                "[--peers ours,still,quads,raw,sdl,sfml-va,sfml-sprites]\n",
                argv[0]);
            return 2;
        }
    }
    if (o.counts.empty()) o.counts = {1000};

    const std::vector<uint8_t> px[2] = {sheetPixels(kCellsA, 1), sheetPixels(kCellsB, 2)};
    OurGl ours;
    ours.gl = OffscreenContext::create(kWidth, kHeight);
    if (!ours.gl) {
        std::printf("bench_render: no offscreen GL: %s\n", OffscreenContext::lastError().c_str());
        return 1;
    }
    ours.sheets[0] = Texture2D::createFromPixels(kCellsA * kCell, kCellsA * kCell, px[0].data(), true);
    ours.sheets[1] = Texture2D::createFromPixels(kCellsB * kCell, kCellsB * kCell, px[1].data(), true);

    std::vector<Entry> entries;
    if (o.wants("ours"))
        entries.push_back(
            {std::make_unique<OursSprites>(ours, false), measuredFrameOfOurs, warmUpFrameOfOurs});
    if (o.wants("still"))
        entries.push_back(
            {std::make_unique<OursSprites>(ours, true), measuredFrameOfOursStill, warmUpFrameOfOursStill});
    if (o.wants("quads"))
        entries.push_back(
            {std::make_unique<OursQuads>(ours), measuredFrameOfOursQuads, warmUpFrameOfOursQuads});
    if (o.wants("raw"))
        entries.push_back({std::make_unique<RawGles2>(ours), measuredFrameOfRawGles2, warmUpFrameOfRawGles2});
    if (o.wants("sdl")) {
        auto sdl = std::make_unique<Sdl2>();
        if (sdl->open(px)) entries.push_back({std::move(sdl), measuredFrameOfSdl2, warmUpFrameOfSdl2});
        SDL_GL_MakeCurrent(SDL_GL_GetCurrentWindow(), nullptr);
    }
#ifdef TAMIRO_BENCH_SFML
    std::unique_ptr<SfmlGl> sfml;
    if ((o.wants("sfml-va") || o.wants("sfml-sprites")) && std::getenv("DISPLAY")) {
        sfml = std::make_unique<SfmlGl>();
        if (!sfml->open(px)) {
            std::printf("SFML: cannot make its render texture\n");
        } else {
            if (o.wants("sfml-va"))
                entries.push_back({std::make_unique<SfmlVertexArray>(*sfml), measuredFrameOfSfmlVertexArray,
                                   warmUpFrameOfSfmlVertexArray});
            if (o.wants("sfml-sprites"))
                entries.push_back({std::make_unique<SfmlSprites>(*sfml), measuredFrameOfSfmlSprites,
                                   warmUpFrameOfSfmlSprites});
        }
    } else if (o.wants("sfml-va") || o.wants("sfml-sprites")) {
        std::printf("SFML: skipped (no DISPLAY; run under Xvfb)\n");
    }
#else
    if (o.wants("sfml-va") || o.wants("sfml-sprites"))
        std::printf("SFML: skipped (built without libsfml-dev)\n");
#endif

    std::printf(
        "bench_render: %dx%d, %d px sprites, %d rounds of %d measured frames after %d warm-up a block\n",
        kWidth, kHeight, o.spriteSize, o.rounds, o.frames, o.warmup);
    std::printf("figures: median [min-max] over the rounds of each block's median, ms per frame\n");
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (!threads || std::strcmp(threads, "0") != 0)
        std::printf("(LP_NUM_THREADS is not 0: llvmpipe's threads rasterise outside the drawing thread, so the "
                    "whole frame's thread CPU leaves their work out)\n");
    bool pictureMismatch = false;
    for (int n : o.counts) {
        const std::vector<SpriteSeed> seeds = makeSeeds(n);
        std::vector<Figures> figs(entries.size());
        std::vector<bool> ready(entries.size());
        for (size_t e = 0; e < entries.size(); ++e) {
            Peer& peer = *entries[e].peer;
            peer.onItsThread([&] {
                peer.begin();
                ready[e] = peer.setUp(seeds, o.spriteSize);
                peer.end();
            });
        }
        for (int r = 0; r < o.rounds; ++r)
            for (size_t e = 0; e < entries.size(); ++e)
                if (ready[e]) runBlock(entries[e], seeds, o, figs[e]);
        std::printf("\nN = %d\n", n);
        std::printf("  %-28s %-28s %-28s %-28s %-11s %s\n", "", "build+submit (thread CPU)",
                    "whole frame (thread CPU)", "whole frame (glFinish, wall)", "draw calls",
                    "page faults/frame");
        for (size_t e = 0; e < entries.size(); ++e)
            std::printf("  %-28s %-28s %-28s %-28s %-11d %.0f\n", entries[e].peer->name(),
                        spread(figs[e].submit).c_str(), spread(figs[e].frameCpu).c_str(),
                        spread(figs[e].whole).c_str(), figs[e].drawCalls, median(figs[e].faults));
        // Every peer's picture against ours of the same frame (the still scene shows frame 0 throughout).
        const std::vector<uint8_t>* reference = nullptr;
        for (size_t e = 0; e < entries.size(); ++e) {
            auto* sprites = dynamic_cast<OursSprites*>(entries[e].peer.get());
            if (sprites && !sprites->isStill() && ready[e]) reference = &figs[e].lastFrame;
        }
        for (size_t e = 0; reference && e < entries.size(); ++e) {
            auto* sprites = dynamic_cast<OursSprites*>(entries[e].peer.get());
            if (!ready[e] || &figs[e].lastFrame == reference || (sprites && sprites->isStill())) continue;
            const long total = long(kWidth) * kHeight;
            if (figs[e].lastFrame.size() != reference->size()) {
                std::printf("  %s: its frame could not be read back, not compared\n", entries[e].peer->name());
                continue;
            }
            const long apart = pixelsApart(figs[e].lastFrame, *reference);
            const bool same = apart * 10000 <= total;  // at most 0.01 %
            std::printf("  %-28s %ld pixels (%.4f %%) differ from ours by more than 2 levels%s\n",
                        entries[e].peer->name(), apart, 100.0 * double(apart) / double(total),
                        same ? "" : ": NOT THE SAME PICTURE");
            if (!same) pictureMismatch = true;
        }
        if (!entries.empty() && o.wants("ours") && ready[0]) {
            for (size_t e = 1; e < entries.size(); ++e) {
                if (!ready[e] || figs[e].submit.empty()) continue;
                std::printf("  ours sprites / %-26s build+submit %.2f  whole frame %.2f\n",
                            entries[e].peer->name(), median(figs[0].submit) / median(figs[e].submit),
                            median(figs[0].whole) / median(figs[e].whole));
            }
        }
    }
    if (pictureMismatch) {
        std::printf("bench_render: a peer drew another picture than ours; its figures are not comparable\n");
        return 1;
    }
    return 0;
}
