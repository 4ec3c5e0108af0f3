#include "platform/headless/headless_backend.h"

namespace jw {

HeadlessBackend::HeadlessBackend(const ReplayScript& script)
    : Timeline(script.clock, script.endTime) {
  for (const ScriptItem& item : script.items) Append(item);
}

}  // namespace jw
