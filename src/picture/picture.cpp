#include "picture/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_writer.h"
#include "screen/frame_buffer.h"
#include "screen/palette.h"

namespace jw::pic {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

Rgb TintRamp(int tint, int v) {
  uint8_t c = static_cast<uint8_t>(v);
  switch (tint) {
    case 1:
      return {c, 0, 0};
    case 2:
      return {c, c, 0};
    case 3:
      return {c, 0, c};
    case 4:
      return {0, c, 0};
    case 5:
      return {0, c, c};
    default:
      return {0, 0, c};
  }
}

Palette GamePalette(int tint) {
  // What the game's colour table holds once it has switched to the graphics mode (the standard
  // VGA colours) and loaded its own colours, before the tint ramp goes over 64..127.
  SetVideoMode(GraphicsMode);
  LoadPalette();
  Palette palette;
  for (int i = 0; i < 256; ++i)
    palette[i] = {video.Palette[i][0], video.Palette[i][1], video.Palette[i][2]};
  for (int v = 0; v <= RampSteps; ++v) palette[RampFirst + v] = TintRamp(tint, v);
  return palette;
}

PictureReport CheckPicture(const std::vector<uint8_t>& file, size_t fileBytes) {
  PictureReport report;
  report.fileBytes = fileBytes;
  report.shown = file.size() >= PictureBytes;
  if (!report.shown) return report;
  for (int x = 0; x < ScreenWidth; ++x) {
    for (int y = 0; y < ScreenHeight; ++y) {
      if (IsRampIndex(file[PictureIndex(x, y)])) continue;
      ++report.outsideRampAll;
      if (!InScreenMask(x, y)) ++report.outsideRampShown;
    }
  }
  return report;
}

namespace {

// Opens path for reading, refusing anything but a plain file (a pipe would block the read, a
// device may never end); gives its size.
int OpenPlain(const std::string& path, uint64_t* size) {
  struct stat info;
  std::string why;
  const int fd = OpenPlainFile(path, &info, &why);
  if (fd < 0)
    throw PicError((errno == EINVAL ? "cannot read " : "cannot open ") + path + ": " + why);
  *size = static_cast<uint64_t>(info.st_size);
  return fd;
}

// Reads up to limit bytes from the start of an open file.
std::vector<uint8_t> ReadUpTo(int fd, const std::string& path, uint64_t limit) {
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  while (bytes.size() < limit) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, limit - bytes.size()));
    ssize_t got = read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::string message = SystemError("cannot read", path);
      close(fd);
      throw PicError(message);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  close(fd);
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t limit) {
  uint64_t size = 0;
  const int fd = OpenPlain(path, &size);
  if (size > limit) {
    close(fd);
    throw PicError("cannot read " + path + ": " + std::to_string(size) + " bytes, more than the " +
                   std::to_string(limit) + " this tool reads");
  }
  return ReadUpTo(fd, path, limit);
}

Picture ReadPictureFile(const std::string& path, size_t* fileBytes) {
  uint64_t size = 0;
  const int fd = OpenPlain(path, &size);
  *fileBytes = static_cast<size_t>(size);
  return ReadUpTo(fd, path, PictureBytes);
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string why;
  if (!ReplaceFile(path, bytes.data(), bytes.size(), &why)) {
    throw PicError("cannot write " + path + ": " + why);
  }
}

}  // namespace jw::pic
