#include "engine/net/Net.h"

#include "engine/net/TransferWorker.h"

namespace engine::net {

int inFlightCount() {
    return TransferWorker::instance().inFlight();
}

void shutdown() {
    TransferWorker::instance().shutdown();
}

}  // namespace engine::net
