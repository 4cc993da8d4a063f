// Sprite batching cost: 10,000 sprites from one sheet texture plus 1,000 from
// a second, drawn offscreen at the design size (1024 x 614), first through our
// renderer, then the same sprites (same textures, positions, premultiplied
// blending, surface size) through SDL2's own 2D renderer (opengles2 driver,
// SDL_RENDER_BATCHING=1). Prints draw calls per frame and the CPU cost per
// frame of building and submitting the batches (wall time, median and mean),
// the same with the GPU's work finished, and the ratio of the two CPU costs.
//
//   bench_render [--frames N] [--warmup N] [--sprite-size PX] [--no-sdl]
//
// Wall time on a shared machine wanders. For a repeatable figure count
// instructions instead, over a fixed number of frames, only inside the
// per-frame functions, with tiny sprites so the software rasteriser's threads
// stay cheap under valgrind (sprite size changes no CPU work of ours or SDL's):
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.out --toggle-collect='*FrameOf*'
//       build/bench/bench/bench_render --frames 10 --warmup 1 --sprite-size 1      (one command line)
//   callgrind_annotate --inclusive=yes cg.out | grep FrameOf
//
// Each function ran frames + warmup times; divide its inclusive count by that. On llvmpipe most of
// it is the driver's own vertex and triangle setup inside glDrawElements.
//
// SDL runs on its offscreen video driver (EGL) unless SDL_VIDEODRIVER says otherwise; under Xvfb use
// SDL_VIDEODRIVER=x11 with SDL_VIDEO_X11_FORCE_EGL=1.

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/base/Ref.h"
#include "engine/render/DrawHooks.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1024, kHeight = 614;
constexpr int kSheetA = 10000, kSheetB = 1000;

struct Options {
    int frames = 200;
    int warmup = 20;
    int spriteSize = 32;
    bool sdl = true;
};

/// One sprite of the bench: which sheet, which cell, where (centre, design coordinates, y up).
struct BenchSprite {
    int sheet;
    SDL_Rect src;  // pixels on the sheet, origin top-left
    float x, y;
};

/// A sheet of cells x cells pictures of cell px each, every one a different colour pattern, premultiplied.
std::vector<uint8_t> sheetPixels(int cells, int cell, int seed) {
    const int size = cells * cell;
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int cx = x / cell, cy = y / cell, lx = x % cell, ly = y % cell;
            uint8_t* p = &px[(size_t(y) * size + x) * 4];
            const bool edge = lx == 0 || ly == 0 || lx == cell - 1 || ly == cell - 1;
            const uint8_t a = edge ? 128 : 255;
            p[0] = uint8_t(((cx * 37 + seed * 91) % 256) * a / 255);
            p[1] = uint8_t(((cy * 53 + seed * 17) % 256) * a / 255);
            p[2] = uint8_t(((cx + cy) * 29 % 256) * a / 255);
            p[3] = a;
        }
    return px;
}

struct Timings {
    std::vector<double> submit, finished;  // ms per frame
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    static double mean(const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / double(v.size());
    }
    void print(const char* name) const {
        std::printf("%-34s build+submit median %7.3f ms  mean %7.3f ms | with GPU finish median %7.3f ms\n",
                    name, median(submit), mean(submit), median(finished));
    }
};

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

/// The batcher alone: each sprite's prebuilt quad with its own world transform, one drawQuads call each,
/// as Sprite::draw does, without the scene-graph walk.
class QuadField : public Node {
public:
    struct Item {
        Texture2D* texture;
        Quad quad;
        AffineTransform local;
    };
    std::vector<Item> items;
    void draw(Renderer& renderer, const AffineTransform& world) override {
        for (const Item& it : items)
            drawQuads(renderer, world * it.local, it.texture, &it.quad, 1, BlendFunc::alphaPremultiplied());
    }
};

// Separate names so callgrind can tell the two runs of ours apart.
__attribute__((noipa)) void sceneFrameOfOurs(OffscreenContext& gl, Scene* scene) {
    gl.renderScene(scene);
}
__attribute__((noipa)) void quadFrameOfOurs(OffscreenContext& gl, Scene* scene) {
    gl.renderScene(scene);
}

__attribute__((noipa)) void sdlFrameOfSdl2(SDL_Renderer* r, const std::vector<BenchSprite>& placed,
                                           SDL_Texture* a, SDL_Texture* b, int size) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const BenchSprite& s : placed) {
        const SDL_FRect dst{s.x - size / 2.f, float(kHeight) - s.y - size / 2.f, float(size), float(size)};
        SDL_RenderCopyF(r, s.sheet == 0 ? a : b, &s.src, &dst);
    }
    SDL_RenderFlush(r);
}

Timings runOurs(void (*frame)(OffscreenContext&, Scene*), OffscreenContext& gl, Scene* scene,
                const Options& o, int& drawCalls, int& quads) {
    Timings t;
    for (int f = 0; f < o.warmup + o.frames; ++f) {
        const auto start = Clock::now();
        frame(gl, scene);
        const double submit = msSince(start);
        glFinish();
        const double finished = msSince(start);
        if (f >= o.warmup) t.submit.push_back(submit), t.finished.push_back(finished);
    }
    drawCalls = gl.getRenderer().getFrameStats().drawCalls;
    quads = gl.getRenderer().getFrameStats().quads;
    return t;
}

bool runSdl(const std::vector<BenchSprite>& placed, const std::vector<uint8_t>& pxA, int sizeA,
            const std::vector<uint8_t>& pxB, int sizeB, const Options& o, Timings& t) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("SDL2: cannot start video: %s\n", SDL_GetError());
        return false;
    }
    SDL_Window* window =
        SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Renderer* r = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (!r) {
        std::printf("SDL2: no opengles2 renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(r, &info);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(r, &ow, &oh);
    std::printf("SDL2 %s renderer on the %s video driver, output %dx%d\n", info.name,
                SDL_GetCurrentVideoDriver(), ow, oh);
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    auto makeTexture = [&](const std::vector<uint8_t>& px, int size) {
        SDL_Texture* tex =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, size, size);
        SDL_UpdateTexture(tex, nullptr, px.data(), size * 4);
        SDL_SetTextureBlendMode(tex, premultiplied);
        return tex;
    };
    SDL_Texture* a = makeTexture(pxA, sizeA);
    SDL_Texture* b = makeTexture(pxB, sizeB);
    for (int f = 0; f < o.warmup + o.frames; ++f) {
        const auto start = Clock::now();
        sdlFrameOfSdl2(r, placed, a, b, o.spriteSize);
        const double submit = msSince(start);
        glFinish();  // SDL's context is current
        const double finished = msSince(start);
        if (f >= o.warmup) t.submit.push_back(submit), t.finished.push_back(finished);
    }
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--frames" && hasValue)
            o.frames = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--warmup" && hasValue)
            o.warmup = std::max(0, std::atoi(argv[++i]));
        else if (arg == "--sprite-size" && hasValue)
            o.spriteSize = std::clamp(std::atoi(argv[++i]), 1, 32);
        else if (arg == "--no-sdl")
            o.sdl = false;
        else {
            std::printf("usage: %s [--frames N] [--warmup N] [--sprite-size PX] [--no-sdl]\n", argv[0]);
            return 2;
        }
    }

    // Sheet A: 16 x 16 cells of 32 px (512 px); sheet B: 8 x 8 cells (256 px).
    const int cell = 32, cellsA = 16, cellsB = 8;
    const std::vector<uint8_t> pxA = sheetPixels(cellsA, cell, 1), pxB = sheetPixels(cellsB, cell, 2);
    std::mt19937 rng(42);
    std::vector<BenchSprite> placed;
    for (int i = 0; i < kSheetA + kSheetB; ++i) {
        const int sheet = i < kSheetA ? 0 : 1, cells = sheet == 0 ? cellsA : cellsB;
        const int c = int(rng() % unsigned(cells * cells));
        placed.push_back({sheet,
                          {(c % cells) * cell, (c / cells) * cell, o.spriteSize, o.spriteSize},
                          float(rng() % kWidth),
                          float(rng() % kHeight)});
    }

    auto gl = OffscreenContext::create(kWidth, kHeight);
    if (!gl) {
        std::printf("bench_render: no offscreen GL: %s\n", OffscreenContext::lastError().c_str());
        return 1;
    }
    std::printf(
        "bench_render: %d sprites (%d sheet A + %d sheet B), %dx%d, %d px sprites, %d frames after %d "
        "warm-up\n",
        kSheetA + kSheetB, kSheetA, kSheetB, kWidth, kHeight, o.spriteSize, o.frames, o.warmup);

    RefPtr<Texture2D> texA = Texture2D::createFromPixels(cellsA * cell, cellsA * cell, pxA.data(), true);
    RefPtr<Texture2D> texB = Texture2D::createFromPixels(cellsB * cell, cellsB * cell, pxB.data(), true);
    RefPtr<Scene> sprites = Scene::create();
    RefPtr<Scene> quadScene = Scene::create();
    auto* field = createAutoreleased<QuadField>();
    quadScene->addChild(field);
    for (const BenchSprite& s : placed) {
        Texture2D* tex = s.sheet == 0 ? texA.get() : texB.get();
        const Rect rect{float(s.src.x), float(s.src.y), float(s.src.w), float(s.src.h)};
        Sprite* sprite = Sprite::createWithSpriteFrame(SpriteFrame::create(tex, rect));
        sprite->setPosition(s.x, s.y);
        sprites->addChild(sprite);
        field->items.push_back({tex, sprite->getQuad(), sprite->getNodeToParentTransform()});
    }
    AutoreleasePool::current().drain();

    int callsScene = 0, quadsScene = 0, callsQuads = 0, quadsQuads = 0;
    const Timings scene = runOurs(sceneFrameOfOurs, *gl, sprites.get(), o, callsScene, quadsScene);
    const Timings quads = runOurs(quadFrameOfOurs, *gl, quadScene.get(), o, callsQuads, quadsQuads);
    std::printf("ours, scene graph of Sprites:      draw calls/frame %d, quads/frame %d\n", callsScene,
                quadsScene);
    std::printf("ours, drawQuads per sprite:        draw calls/frame %d, quads/frame %d\n", callsQuads,
                quadsQuads);
    scene.print("ours, scene graph of Sprites:");
    quads.print("ours, drawQuads per sprite:");
    sprites = nullptr;
    quadScene = nullptr;

    if (!o.sdl) return 0;
    Timings sdl;
    if (!runSdl(placed, pxA, cellsA * cell, pxB, cellsB * cell, o, sdl)) return 1;
    sdl.print("SDL2 opengles2, batching on:");
    const double base = Timings::median(sdl.submit);
    std::printf(
        "ratio ours / SDL2 (build+submit, median): scene graph %.3f, drawQuads %.3f (target <= 0.5)\n",
        Timings::median(scene.submit) / base, Timings::median(quads.submit) / base);
    return 0;
}
