// What the app keeps in memory: the main menu, then each of the seven games
// played through from the menu (every stage reached as its activity reports
// the end of the one before, a finger sweeping each for 2 s, the flight flown
// for 20 s), left through the game's exit to a new menu, twice over; drawn
// offscreen at 1024 x 614 every frame and each frame handed to the driver,
// as a device draws and shows them, on the generated assets. At each point it
// reads the process's resident memory and the engine's own counters:
//   rss       resident set size of the process (llvmpipe keeps its textures in it too)
//   anon      the part of rss that is the process's own (heap, blocks mapped for it, the driver's
//             buffers): rss less the pages of its program and libraries, which the system may drop and
//             read again when memory runs short, so rss can sink when other programs need memory
//   heap      bytes the allocator has handed out and not had back (rss above the first menu's with
//             no more heap in use is memory freed but still resident)
//   gl tex    bytes of the GL textures and render-target buffers the renderer holds
//   cpu px    bytes of pixels textures keep on the CPU
//   textures  textures in the texture cache
//   sheets    sprite sheets loaded in the frame cache
//   skel      skeleton data kept by its cache
// In a game the row is the frame of the game's highest resident memory ("busiest"). llvmpipe runs with
// LP_NUM_THREADS=0 unless it is set otherwise (its rasterising threads each keep buffers of their own).
//
//   bench_memory [--rounds R] [--cycles C] [--tsv]
//
// Each round is a fresh process (resident memory is the process's whole history); the table gives
// median [min-max] over the rounds. --tsv prints one round's rows (point, rss, anon, heap, gl, cpu in MB;
// textures, sheets, skeletons) instead.
//
// Goals: back on the menu within 15 MB of the first menu after any number of games; no game above the
// first menu + 60 MB. The last line says how far the worst round came, each round against its own
// first menu.

#include <GLES2/gl2.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/screen_tour.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/render/OffscreenContext.h"
#include "engine/spine/SkeletonDataCache.h"

using namespace engine;

namespace {

constexpr double kMB = 1024.0 * 1024.0;
constexpr int kColumns = 8;  // of a row after its point: rss, anon, heap, gl, cpu, textures, sheets, skel

struct Reading {
    double rssMB = 0, anonMB = 0, heapMB = 0, glMB = 0, cpuMB = 0;
    size_t textures = 0, sheets = 0, skeletons = 0;
};

double residentMB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / kMB;
}

double anonymousMB() {
    double kB = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "RssAnon: %lf kB", &kB) == 1) break;
        std::fclose(f);
    }
    return kB / 1024;
}

double heapInUseMB() {
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / kMB;
#else
    return 0;
#endif
}

Reading read(Renderer& renderer) {
    Reading r;
    r.rssMB = residentMB();
    r.anonMB = anonymousMB();
    r.heapMB = heapInUseMB();
    r.glMB = double(renderer.getTextureBytes()) / kMB;
    r.cpuMB = double(Texture2D::getCpuPixelBytes()) / kMB;
    r.textures = TextureCache::getInstance().getTextureCount();
    r.sheets = SpriteFrameCache::getInstance().getSheetCount();
    r.skeletons = spine::SkeletonDataCache::getInstance().getCount();
    return r;
}

void printRow(const char* point, const Reading& r) {
    std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%zu\t%zu\t%zu\n", point, r.rssMB, r.anonMB, r.heapMB,
                r.glMB, r.cpuMB, r.textures, r.sheets, r.skeletons);
    std::fflush(stdout);
}

/// Plays the game of slot from the menu to its exit, keeping the reading of its highest resident memory.
Reading playGame(int slot, Renderer& renderer) {
    Reading busiest;
    const auto watch = [&](int) {
        const Reading r = read(renderer);
        if (r.rssMB > busiest.rssMB) busiest = r;
    };
    EventDispatcher& input = EventDispatcher::instance();
    const auto sweep = [&](double seconds) {
        input.dispatchTouchBegan(0, bench::sweepAt(0));
        bench::advance(seconds, [&](int f) {
            input.dispatchTouchMoved(0, bench::sweepAt(f));
            watch(f);
        });
        input.dispatchTouchEnded(0, bench::sweepAt(0));
    };
    if (MainScene* menu = bench::runningLayer<MainScene>()) menu->goGame(slot);
    bench::advance(3.5, watch);
    bench::passOpening();
    if (auto* game = bench::runningLayer<ActivityGame>()) {
        do sweep(2.0);
        while (bench::nextStage(game));
        sweep(2.0);
    } else {
        sweep(20.0);
    }
    if (auto* game = bench::runningLayer<GameScene>()) game->exitGame();
    bench::advance(4.0, watch);
    return busiest;
}

int runOnce(int cycles) {
    // llvmpipe's rasterising threads each keep buffers of their own: one thread, whatever the machine's
    // cores, the same figures.
    setenv("LP_NUM_THREADS", "0", 0);
    bench::AppEnvironment app("bench_memory");
    Util::getInstance()->isBackSound = false;
    bench::LocalServer server("bench_memory");
    std::unique_ptr<OffscreenContext> gl = OffscreenContext::create(1024, 614);
    if (!gl) {
        std::fprintf(stderr, "bench_memory: no offscreen GL: %s\n", OffscreenContext::lastError().c_str());
        return 1;
    }
    Director* director = Director::getInstance();
    // Each frame handed to the driver, as a device's swap hands it. Unflushed, the software driver keeps
    // every frame's commands and the vertex buffer each draw names (a new one each time) until its queue
    // is full, up to 40 MB rising and falling from frame to frame, which no device showing its frames holds.
    director->setRenderHook([&](Scene* s) {
        gl->renderScene(s);
        glFlush();
    });
    director->runWithScene(MainScene::createScene());
    bench::advance(bench::kDt);
    if (!bench::settleMenu()) return 1;
    printRow("first menu", read(gl->getRenderer()));
    for (int c = 0; c < cycles; ++c) {
        for (const bench::GameStages& g : bench::kGameStages) {
            const Reading busiest = playGame(g.slot, gl->getRenderer());
            if (!bench::settleMenu()) {
                std::fprintf(stderr, "bench_memory: no menu after %s\n", g.name);
                return 1;
            }
            const std::string suffix = cycles > 1 ? " #" + std::to_string(c + 1) : "";
            printRow((std::string(g.name) + " busiest" + suffix).c_str(), busiest);
            printRow(("menu after " + std::string(g.name) + suffix).c_str(), read(gl->getRenderer()));
        }
    }
    director->setRenderHook(nullptr);
    director->reset();
    return 0;
}

struct Spread {
    double median, min, max;
};

Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

std::string cell(const std::vector<double>& v, const char* format) {
    const Spread s = spread(v);
    char text[128];
    if (s.min == s.max)
        std::snprintf(text, sizeof text, format, s.median);
    else {
        char m[32], lo[32], hi[32];
        std::snprintf(m, sizeof m, format, s.median);
        std::snprintf(lo, sizeof lo, format, s.min);
        std::snprintf(hi, sizeof hi, format, s.max);
        std::snprintf(text, sizeof text, "%s [%s-%s]", m, lo, hi);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5, cycles = 2;
    bool tsv = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--cycles") && i + 1 < argc)
            cycles = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--tsv"))
            tsv = true;
        else {
            std::fprintf(stderr, "usage: bench_memory [--rounds R] [--cycles C] [--tsv]\n");
            return 2;
        }
    }
    if (tsv) return runOnce(cycles);

    // Each round in a process of its own: this program again, with --tsv.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::vector<double>>> columns;  // point -> column -> values
    for (int r = 0; r < rounds; ++r) {
        const std::string command =
            std::string("'") + argv[0] + "' --tsv --cycles " + std::to_string(cycles) + " 2>/dev/null";
        FILE* child = popen(command.c_str(), "r");
        if (!child) return 1;
        char line[512];
        while (std::fgets(line, sizeof line, child)) {
            char point[128];
            double v[kColumns];
            if (std::sscanf(line, "%127[^\t]\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf", point, &v[0], &v[1],
                            &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) != kColumns + 1)
                continue;
            auto& c = columns[point];
            if (c.empty()) {
                order.push_back(point);
                c.resize(kColumns);
            }
            for (int k = 0; k < kColumns; ++k) c[size_t(k)].push_back(v[k]);
        }
        if (pclose(child) != 0) {
            std::fprintf(stderr, "bench_memory: round %d failed\n", r + 1);
            return 1;
        }
    }
    std::printf("bench_memory: %d rounds, each a fresh process, median [min-max]; MB\n", rounds);
    std::printf("%-22s %-20s %-20s %-20s %-18s %-18s %-10s %-8s %-5s\n", "point", "rss", "anon", "heap",
                "gl tex", "cpu px", "textures", "sheets", "skel");
    for (const std::string& point : order) {
        const auto& c = columns[point];
        std::printf("%-22s %-20s %-20s %-20s %-18s %-18s %-10s %-8s %-5s\n", point.c_str(),
                    cell(c[0], "%.1f").c_str(), cell(c[1], "%.1f").c_str(), cell(c[2], "%.1f").c_str(),
                    cell(c[3], "%.1f").c_str(), cell(c[4], "%.1f").c_str(), cell(c[5], "%.0f").c_str(),
                    cell(c[6], "%.0f").c_str(), cell(c[7], "%.0f").c_str());
    }
    // The goals hold for every round, each against its own first menu (in rss, and in anon, which the
    // system's dropping of library pages does not blur).
    for (int k = 0; k < 2; ++k) {
        double worstMenu = -1e9, worstGame = -1e9;
        const std::vector<double>& first = columns["first menu"][size_t(k)];
        for (const std::string& point : order) {
            if (point == "first menu") continue;
            const std::vector<double>& v = columns[point][size_t(k)];
            double& worst = point.rfind("menu after", 0) == 0 ? worstMenu : worstGame;
            for (size_t r = 0; r < v.size() && r < first.size(); ++r)
                worst = std::max(worst, v[r] - first[r]);
        }
        std::printf(
            "worst round, %s: menu after a game %+.1f MB over its first menu (goal <= 15), busiest game "
            "%+.1f MB (goal <= 60)\n",
            k == 0 ? "rss" : "anon", worstMenu, worstGame);
    }
    return 0;
}
