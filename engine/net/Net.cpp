/*
 * Adds the worker's transfers and an atomic count of follow-up work into one number, and passes
 * shutdown on to the worker.
 */
#include "engine/net/Net.h"

#include <atomic>

#include "engine/net/TransferWorker.h"

namespace engine::net {
namespace {
std::atomic<int> g_followUps{0};
}  // namespace

int inFlightCount() {
    return TransferWorker::instance().inFlight() + g_followUps.load();
}

void beginFollowUp() {
    g_followUps.fetch_add(1);
}

void endFollowUp() {
    g_followUps.fetch_sub(1);
}

void shutdown() {
    TransferWorker::instance().shutdown();
}

}  // namespace engine::net
