#include "engine/platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Trace.h"
#include "engine/net/Net.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

std::function<void(int)>& handler() {
    static std::function<void(int)> h;
    return h;
}

std::vector<std::pair<int, std::function<void()>>>& shutdownSteps() {
    // Never destroyed: owners that go during static destruction still take their step out.
    static auto* steps = new std::vector<std::pair<int, std::function<void()>>>;
    return *steps;
}

bool g_shutDown = false;

}  // namespace

int addShutdownStep(std::function<void()> fn) {
    static int nextId = 1;
    shutdownSteps().emplace_back(nextId, std::move(fn));
    return nextId++;
}

void removeShutdownStep(int id) {
    std::erase_if(shutdownSteps(), [id](auto& step) { return step.first == id; });
}

void shutdownEngine(int status) {
    if (g_shutDown) return;
    g_shutDown = true;
    // Hosts first: their threads may still post to the main thread or call into the app.
    auto steps = std::move(shutdownSteps());
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) it->second();
    // No transfer may report into a scene that is going.
    net::shutdown();
    // The scenes go while sound still exists, since leaving nodes may stop their sounds. The frame loop is
    // not stepped again, so this is safe from inside a frame as well.
    Director::getInstance()->end();
    // Sound last among the services: the virtual backend takes its hook out of the director's list here,
    // while that list still exists.
    audio::shutdown();
    MainThread::runPending();  // ends already posted find their senders gone and do nothing
    TraceEvent("exit").integer("status", status).emit();
    std::fflush(nullptr);
    trace::close();
}

void setExitHandler(std::function<void(int)> h) {
    handler() = std::move(h);
}

void exitProcess(int status) {
    // Asked again while the engine is being taken down (by a task run on the way): that end is under way.
    if (g_shutDown) return;
    if (handler()) {
        TraceEvent("exit").integer("status", status).emit();
        handler()(status);
        return;
    }
    shutdownEngine(status);
    std::exit(status);
}

}  // namespace engine
