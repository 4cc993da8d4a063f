// What each screen costs a frame: the menu (alone and under the exit
// question) and every stage of every game while it is in play, each
// with a scripted finger moving (the menu scrolled back and forth, a game's
// screen swept across and back every 2 s), drawn offscreen at 1024 x 614 on
// the generated assets. Per screen, as median [min-max] over the rounds (every
// round visits every screen in turn, so a busy machine slows them all alike):
//   update  thread CPU of Director::step with the finger's move (actions, touch, skeletons, canvases)
//   submit  thread CPU of building the frame's batches and handing them to GL
//   frame   thread CPU of the whole frame, update + submit + glFinish
//   cull    thread CPU of the cull pass alone (part of submit), timed on a pass of its own after the frame
//   draws   draw calls of a frame (the most any measured frame took)
//   screens the pixels the frame's triangles cover, clipped to their target, in screenfuls
// Run with LP_NUM_THREADS=0 so that llvmpipe rasterises on the calling thread: then "frame" is the
// frame's whole CPU, and the machine's other work does not hide in the driver's threads.
//
//   LP_NUM_THREADS=0 bench_screens [--rounds R] [--frames F] [--only SUBSTRING] [--tsv] [--shots DIR]
//
// --tsv prints one line per screen and round instead (screen, round, update, submit, frame, draws,
// screenfuls, cull), for comparing two builds round by round. --shots DIR saves each screen's last frame of
// the first round as DIR/<screen>.png, to look at or to compare two builds' pictures.
//
// The figures before and after the work that brought the screens down to what they show are in
// bench/README.md.

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/menu/GameLauncher.h"
#include "bench/bench_support.h"
#include "bench/screen_tour.h"
#include "engine/render/OffscreenContext.h"
#include "engine/scene/CullPass.h"

using namespace engine;

namespace {

struct Screen {
    std::string name;
    /// Brings the screen up in a reset director; false when it could not be reached.
    std::function<bool()> setUp;
    /// Where the finger is at frame f (it goes down at frame 0's place).
    std::function<Vec2(int)> finger;
};

struct Sample {
    double updateUs = 0, submitUs = 0, frameUs = 0, cullUs = 0;
    int drawCalls = 0;
    double screenfuls = 0;
};

Vec2 menuScroll(int f) {
    // 6 points a frame between x 200 and 900, as a child scrolling back and forth.
    const int period = 2 * 117;
    const int t = f % period;
    const float x = t < 117 ? 900 - 6.f * t : 198 + 6.f * (t - 117);
    return {x, 300};
}

bool menuWith(bool dialog) {
    Director::getInstance()->runWithScene(MainScene::createScene());
    bench::advance(bench::kDt);
    MainScene* menu = bench::settleMenu();
    if (!menu) return false;
    if (dialog) menu->makeFinishPopup();
    bench::advance(0.5);
    return true;
}

bool gameAt(int slot, int stage) {
    Scene* scene = createGameScene(slot);
    if (!scene) return false;
    Director::getInstance()->runWithScene(scene);
    bench::advance(3.5);
    bench::passOpening();
    auto* game = bench::runningLayer<ActivityGame>();
    for (int s = 0; s < stage; ++s)
        if (!bench::nextStage(game)) return false;
    bench::advance(3.5);  // past the game's fade from black
    return true;
}

std::vector<Screen> allScreens() {
    std::vector<Screen> screens;
    screens.push_back({"menu", [] { return menuWith(false); }, menuScroll});
    screens.push_back({"menu + exit question", [] { return menuWith(true); }, menuScroll});
    for (const bench::GameStages& g : bench::kGameStages) {
        for (int s = 0; s < 5 && g.stages[s]; ++s) {
            screens.push_back({std::string(g.name) + " " + g.stages[s],
                               [slot = g.slot, s] { return gameAt(slot, s); }, bench::sweepAt});
        }
    }
    return screens;
}

/// shots: a folder to save the screen's last frame in (null: none).
Sample measure(const Screen& screen, OffscreenContext& gl, int frames, int warm, const char* shots) {
    Director* director = Director::getInstance();
    director->reset();
    director->setRenderHook(nullptr);  // drawn here, so that update and submit are timed apart
    if (!screen.setUp()) {
        std::fprintf(stderr, "bench_screens: %s could not be reached\n", screen.name.c_str());
        std::exit(1);
    }
    Renderer& renderer = gl.getRenderer();
    renderer.setCountCoverage(true);
    EventDispatcher& input = EventDispatcher::instance();
    input.dispatchTouchBegan(0, screen.finger(0));
    Sample s;
    for (int f = 0; f < warm + frames; ++f) {
        const double t0 = bench::threadSeconds();
        input.dispatchTouchMoved(0, screen.finger(f));
        director->step(bench::kDt);
        const double t1 = bench::threadSeconds();
        // The renderer alone: submit is its work, and the driver rasterises in the glFinish after it.
        renderer.render(director->getRunningScene());
        const double t2 = bench::threadSeconds();
        glFinish();
        const double t3 = bench::threadSeconds();
        // The pass again on its own, as the frame just ran it (the frame's pass is part of submit).
        CullPass::run(director->getRunningScene(), AffineTransform::identity(),
                      {Vec2{0, 0}, director->getVisibleSize()});
        const double t4 = bench::threadSeconds();
        if (f < warm) continue;
        s.cullUs += (t4 - t3) * 1e6;
        s.updateUs += (t1 - t0) * 1e6;
        s.submitUs += (t2 - t1) * 1e6;
        s.frameUs += (t3 - t0) * 1e6;
        s.drawCalls = std::max(s.drawCalls, renderer.getFrameStats().drawCalls);
        s.screenfuls += renderer.getFrameStats().screenfuls;
    }
    if (shots) {
        std::string file = screen.name;
        std::replace_if(
            file.begin(), file.end(), [](char c) { return c == ' ' || c == '+'; }, '_');
        gl.writePng(std::string(shots) + "/" + file + ".png");
    }
    input.dispatchTouchEnded(0, screen.finger(warm + frames));
    renderer.setCountCoverage(false);
    s.updateUs /= frames;
    s.submitUs /= frames;
    s.frameUs /= frames;
    s.cullUs /= frames;
    s.screenfuls /= frames;
    return s;
}

struct Spread {
    double median, min, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5, frames = 300;
    const char* only = nullptr;
    const char* shots = nullptr;
    bool tsv = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc) only = argv[++i];
        else if (!std::strcmp(argv[i], "--tsv")) tsv = true;
        else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) shots = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: bench_screens [--rounds R] [--frames F] [--only SUBSTRING] [--tsv] [--shots DIR]\n");
            return 2;
        }
    }
    bench::AppEnvironment app("bench_screens");
    Util::getInstance()->isBackSound = false;
    bench::LocalServer server("bench_screens");
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    if (!gl) {
        std::printf("bench_screens: no offscreen GL: %s\n", OffscreenContext::lastError().c_str());
        return 1;
    }
    std::vector<Screen> screens = allScreens();
    if (only)
        std::erase_if(screens, [only](const Screen& s) { return s.name.find(only) == std::string::npos; });
    const char* threads = std::getenv("LP_NUM_THREADS");
    if (!tsv && (!threads || std::strcmp(threads, "0") != 0))
        std::printf("(LP_NUM_THREADS is not 0: llvmpipe's threads rasterise outside the measured thread)\n");

    std::vector<std::vector<Sample>> samples(screens.size());
    measure(screens.front(), *gl, 30, 30, nullptr);  // the driver's shaders and the allocator warmed once
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < screens.size(); ++i) {
            const Sample s = measure(screens[i], *gl, frames, 30, r == 0 ? shots : nullptr);
            samples[i].push_back(s);
            if (tsv)
                std::printf("%s\t%d\t%.1f\t%.1f\t%.1f\t%d\t%.3f\t%.1f\n", screens[i].name.c_str(), r,
                            s.updateUs, s.submitUs, s.frameUs, s.drawCalls, s.screenfuls, s.cullUs);
        }
    }
    Director::getInstance()->reset();
    if (tsv) return 0;

    std::printf("bench_screens: %d rounds of %d frames, a finger moving; median [min-max]\n", rounds, frames);
    std::printf("%-28s %-22s %-22s %-26s %6s %8s  %s\n", "screen", "update us", "submit us",
                "frame us (thread CPU)", "draws", "screens", "cull us");
    for (size_t i = 0; i < screens.size(); ++i) {
        std::vector<double> up, sub, fr, dc, sc, cl;
        for (const Sample& s : samples[i]) {
            up.push_back(s.updateUs);
            sub.push_back(s.submitUs);
            fr.push_back(s.frameUs);
            dc.push_back(s.drawCalls);
            sc.push_back(s.screenfuls);
            cl.push_back(s.cullUs);
        }
        const Spread u = spread(up), b = spread(sub), f = spread(fr), c = spread(cl);
        char cu[64], cb[64], cf[64];
        std::snprintf(cu, sizeof cu, "%.0f [%.0f-%.0f]", u.median, u.min, u.max);
        std::snprintf(cb, sizeof cb, "%.0f [%.0f-%.0f]", b.median, b.min, b.max);
        std::snprintf(cf, sizeof cf, "%.0f [%.0f-%.0f]", f.median, f.min, f.max);
        std::printf("%-28s %-22s %-22s %-26s %6.0f %8.2f  %.1f [%.1f-%.1f]\n", screens[i].name.c_str(), cu,
                    cb, cf, spread(dc).max, spread(sc).median, c.median, c.min, c.max);
    }
    return 0;
}
