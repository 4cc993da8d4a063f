#include "engine/platform/Process.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/Trace.h"

namespace engine {
namespace {
std::function<void(int)>& handler() {
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void setExitHandler(std::function<void(int)> h) {
    handler() = std::move(h);
}

void exitProcess(int status) {
    TraceEvent("exit").integer("status", status).emit();
    if (handler()) {
        handler()(status);
        return;
    }
    std::fflush(nullptr);
    trace::close();
    std::exit(status);
}

}  // namespace engine
