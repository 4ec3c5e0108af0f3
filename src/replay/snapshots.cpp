/*
 * Writes the current frame and palette from the global video state to a PNG, or checks them
 * against one. SnapshotHandler picks the way for each timeline item and builds its path. Both
 * script ways stop the program through StopAt at the first failure, while a screenshot that fails
 * only prints its error.
 */
#include "replay/snapshots.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/video.h"
#include "replay/png_snapshot.h"

namespace jw {

namespace {

constexpr int ExitSnapshotFailed = 1;

[[noreturn]] void StopAt(const TimelineItem& item, const std::string& what) {
  std::fprintf(stderr, "jewelwell: snap %s (line %d): %s\n", item.file.c_str(), item.line,
               what.c_str());
  ExitProgram(ExitSnapshotFailed);
}

}  // namespace

std::function<void(const TimelineItem&)> SnapshotHandler(SnapshotOptions snapshots) {
  // The closure owns the options, so it may outlive the call that made it.
  return [snapshots = std::move(snapshots)](const TimelineItem& item) {
    const std::string path =
        snapshots.folder.empty() ? item.file : snapshots.folder + "/" + item.file;
    if (snapshots.verify) {
      VerifySnapOrStop(path, item);
    } else {
      WriteSnapOrStop(path, item);
    }
  };
}

void WriteSnapOrStop(const std::string& path, const TimelineItem& item) {
  std::string error;
  if (!WritePngSnapshot(path, video.FrameBuffer, video.Palette, &error)) StopAt(item, error);
}

void VerifySnapOrStop(const std::string& path, const TimelineItem& item) {
  std::vector<uint8_t> indices;
  std::array<std::array<uint8_t, 3>, 256> palette;
  std::string error;
  if (!ReadPngSnapshot(path, &indices, &palette, &error)) {
    StopAt(item, "nothing to compare with: " + error);
  }
  // StopAt does not return, so this runs only after a successful read, which must leave at least
  // ScreenBytes indices.
  if (std::memcmp(indices.data(), video.FrameBuffer, ScreenBytes) != 0) {
    StopAt(item, "the screen differs from the one on disk");
  }
  for (int entry = 0; entry < 256; ++entry) {
    for (int c = 0; c < 3; ++c) {
      // The file's components are 8-bit, so the live one goes through Component8 before the two
      // are compared.
      if (palette[entry][c] != Component8(video.Palette[entry][c])) {
        StopAt(item,
               "the palette differs from the one on disk (entry " + std::to_string(entry) + ")");
      }
    }
  }
}

void SaveScreenshot(const TimelineItem& item) {
  std::string error;
  if (!WritePngSnapshot(item.file, video.FrameBuffer, video.Palette, &error)) {
    std::fprintf(stderr, "jewelwell: no screenshot: %s\n", error.c_str());
  }
}

}  // namespace jw
