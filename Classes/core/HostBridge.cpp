/*
 * Keeps one owned bridge, never null; install destroys the previous one, so references from get
 * must not outlive it.
 */
#include "Classes/core/HostBridge.h"

namespace {
std::unique_ptr<HostBridge>& installed() {
    static std::unique_ptr<HostBridge> bridge = std::make_unique<HostBridge>();
    return bridge;
}
}  // namespace

HostBridge& HostBridge::get() {
    return *installed();
}

void HostBridge::install(std::unique_ptr<HostBridge> bridge) {
    installed() = bridge ? std::move(bridge) : std::make_unique<HostBridge>();
}
