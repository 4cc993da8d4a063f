/*
 * Remembers the latest Application constructed and one process-wide set of context attributes, and
 * passes memory warnings on to the registered caches.
 */
#include "engine/platform/Application.h"

#include "engine/platform/MemoryWarning.h"

namespace engine {
namespace {
GLContextAttrs g_attrs;
}

Application* Application::instance_ = nullptr;

Application::Application() {
    instance_ = this;
}

Application::~Application() {
    // A newer object may have taken the slot, so only the current one clears it.
    if (instance_ == this) instance_ = nullptr;
}

void Application::applicationDidReceiveMemoryWarning() {
    memory::handleWarning();
}

Application* Application::getInstance() {
    return instance_;
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_attrs = attrs;
}
const GLContextAttrs& Application::getGLContextAttrs() {
    return g_attrs;
}

}  // namespace engine
