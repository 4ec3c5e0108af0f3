/*
 * Builds the palette a picture is shown with, counts the picture bytes that miss the tinted range,
 * and moves whole files in and out. GamePalette lays TintRamp over the game's own colours, and
 * CheckPicture tests bytes against that same range. File failures become a PicError whose text
 * SystemError takes from errno, so errno has to survive until that call.
 */
#include "pic/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "screen/frame_buffer.h"
#include "screen/palette.h"

namespace jw::pic {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

namespace {

// write may take fewer bytes than asked: if it takes 40000 of 64000, the next call starts at 40000
// and asks for the other 24000. An interrupted call is repeated.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno != EINTR) return false;
    if (put > 0) done += static_cast<size_t>(put);
  }
  return true;
}

}  // namespace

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
    // Blue is tint 6, but any other value outside 1..5 lands here too.
    default:
      return {0, 0, c};
  }
}

// Runs the game's own setup, so each call also resets the shared video state; the result is a
// copy.
Palette GamePalette(int tint) {
  // What the game's colour table holds once it has switched to the graphics mode (the standard
  // VGA colours) and loaded its own colours, before the tint ramp goes over 64..127.
  SetVideoMode(GraphicsMode);
  LoadPalette();
  Palette palette;
  for (int i = 0; i < 256; ++i)
    palette[i] = {video.Palette[i][0], video.Palette[i][1], video.Palette[i][2]};
  // Index 100, for example, is v = 36, which tint 2 turns into {36, 36, 0}.
  for (int v = 0; v <= RampSteps; ++v) palette[RampFirst + v] = TintRamp(tint, v);
  return palette;
}

PictureReport CheckPicture(const std::vector<uint8_t>& file) {
  PictureReport report;
  report.fileBytes = file.size();
  report.shown = file.size() >= PictureBytes;
  // The loops below index the whole screen, so a short file must leave here, its counts not taken.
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

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PicError(SystemError("cannot open", path));
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Built before close, which may overwrite errno.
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

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    // Lies beside the target, so that the rename stays within one file system and replaces the old
    // file in one step.
    temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try, up to 100 names.
    if (fd < 0 && (errno != EEXIST || attempt == 99))
      throw PicError(SystemError("cannot write", path));
  }
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
  // Keeps the first failure's code, since close and unlink may change errno.
  int error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return;
  unlink(temp.c_str());
  errno = error;
  throw PicError(SystemError("cannot write", path));
}

}  // namespace jw::pic
