#pragma once
// Process-wide view of the network layer, for the run loop and the exit path.

namespace engine::net {

/// HTTP requests and downloads started whose main-thread report has not been queued yet. While it is
/// above zero an automation run can keep stepping frames without advancing its virtual clock.
int inFlightCount();
/// Abandons every transfer (no callbacks follow) and joins the network thread. Safe to call more than
/// once; a later request starts the thread again.
void shutdown();

}  // namespace engine::net
