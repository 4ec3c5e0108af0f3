#include "platform/headless/headless_backend.h"

#include <cstdio>
#include <string>

#include "platform/snapshot/png_snapshot.h"
#include "screen/frame_buffer.h"

namespace jw {

HeadlessBackend::HeadlessBackend(const ReplayScript& script)
    : Timeline(script.clock, script.endTime) {
  onSnap = WriteSnapOrStop;
  for (const ScriptItem& item : script.items) Append(item);
}

void WriteSnapOrStop(const TimelineItem& item) {
  std::string error;
  if (!WritePngSnapshot(item.file, video.FrameBuffer, video.Palette, &error)) {
    std::fprintf(stderr, "jewelwell: cannot write snapshot %s: %s\n", item.file.c_str(),
                 error.c_str());
    ExitProgram(1);
  }
}

}  // namespace jw
