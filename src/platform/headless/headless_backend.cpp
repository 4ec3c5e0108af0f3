/*
 * Starts a Timeline from a replay script's clock and end time, then hands it the script's events.
 */
#include "platform/headless/headless_backend.h"

namespace jw {

HeadlessBackend::HeadlessBackend(const ReplayScript& script)
    : Timeline(script.clock, script.endTime) {
  TakeEventsFrom(ScriptEvents(script));
}

}  // namespace jw
