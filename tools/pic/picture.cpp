#include "pic/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jw::pic {
namespace {

std::string SystemError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// The standard VGA colours 32..247 are nine wheels of 24 hues, each running from blue through
// magenta, red, yellow, green and cyan back to blue on five levels between its low and high value.
constexpr int WheelHues = 24, WheelCount = 9, FirstWheelEntry = 32;
constexpr uint8_t WheelLevels[WheelCount][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

// The level step (0..4) of a component that starts rising at hue riseAt: four steps up, a
// plateau, four steps down, then low until it rises again.
int WheelStep(int hue, int riseAt) {
  int d = (hue - riseAt + WheelHues) % WheelHues;
  if (d < 4) return d;
  if (d <= 12) return 4;
  if (d < 16) return 16 - d;
  return 0;
}

Palette BuildStandardVgaPalette() {
  constexpr Rgb cga[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                           {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                           {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                           {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  Palette palette{};  // entries 248..255 stay black
  for (int i = 0; i < 16; ++i) {
    palette[i] = cga[i];
    palette[16 + i] = {greys[i], greys[i], greys[i]};
  }
  for (int wheel = 0; wheel < WheelCount; ++wheel) {
    const uint8_t* level = WheelLevels[wheel];
    for (int hue = 0; hue < WheelHues; ++hue) {
      palette[FirstWheelEntry + wheel * WheelHues + hue] = {
          level[WheelStep(hue, 0)], level[WheelStep(hue, 8)], level[WheelStep(hue, 16)]};
    }
  }
  return palette;
}

// The entries the game writes itself, besides the tint ramp.
void SetGameColours(Palette& palette) {
  constexpr Rgb jewelHues[6] = {{1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}};
  palette[0] = {0, 0, 0};
  for (int jewel = 0; jewel < 6; ++jewel) {
    for (int step = 1; step <= 4; ++step) {
      uint8_t i = 15 * step;
      const Rgb& hue = jewelHues[jewel];
      palette[4 * jewel + step] = {uint8_t(hue[0] * i), uint8_t(hue[1] * i), uint8_t(hue[2] * i)};
    }
  }
  palette[25] = {20, 20, 20};
  palette[26] = {40, 40, 40};
  palette[27] = {60, 60, 60};
  palette[28] = {0, 0, 0};
  palette[29] = {0, 30, 0};
  palette[30] = {0, 60, 0};
  palette[34] = palette[36] = {20, 0, 0};
  palette[35] = palette[37] = {60, 0, 0};
}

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
    default:
      return {0, 0, c};
  }
}

const Palette& StandardVgaPalette() {
  static const Palette palette = BuildStandardVgaPalette();
  return palette;
}

Palette GamePalette(int tint) {
  Palette palette = StandardVgaPalette();
  SetGameColours(palette);
  for (int v = 0; v <= RampSteps; ++v) palette[RampFirst + v] = TintRamp(tint, v);
  return palette;
}

PictureReport CheckPicture(const std::vector<uint8_t>& file) {
  PictureReport report;
  report.fileBytes = file.size();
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

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PicError(SystemError("cannot open", path));
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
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

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 99))
      throw PicError(SystemError("cannot write", path));
  }
  bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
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
