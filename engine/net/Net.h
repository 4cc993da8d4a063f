#pragma once
// Process-wide view of the network layer, for the run loop and the exit path.

namespace engine::net {

/// HTTP requests, downloads and follow-up work started whose main-thread report has not been queued yet.
/// While it is above zero an automation run can keep stepping frames without advancing its virtual clock.
int inFlightCount();
/// Work that carries a finished download on off the main thread (unpacking it) counts as in flight from
/// beginFollowUp() until the matching endFollowUp(), called once that work has queued its report.
/// Thread-safe.
void beginFollowUp();
void endFollowUp();
/// Abandons every transfer (no callbacks follow) and joins the network thread. Safe to call more than
/// once; a later request starts the thread again.
void shutdown();

}  // namespace engine::net
