#include "platform/sdl/sdl_present.h"

#include <algorithm>
#include <cstring>

#include "platform/replay/png_snapshot.h"
#include "platform/video.h"

namespace jw {

namespace {

// The shape of the picture, width to height: a VGA monitor shows 320x200 on a
// 4:3 tube.
constexpr int MonitorShapeWidth = 4, MonitorShapeHeight = 3;
constexpr int SquareShapeWidth = ScreenWidth, SquareShapeHeight = ScreenHeight;

// a and b mixed, b weighted w/256, channel by channel (two at a time).
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = ((a & 0xff00ff) * (256 - w) + (b & 0xff00ff) * w) >> 8;
  const uint32_t g = ((a & 0xff00ff00) >> 8) * (256 - w) + ((b & 0xff00ff00) >> 8) * w;
  return (rb & 0xff00ff) | (g & 0xff00ff00);
}

}  // namespace

PictureLayout LayOutPicture(int outputWidth, int outputHeight, bool aspect) {
  const int shapeW = aspect ? MonitorShapeWidth : SquareShapeWidth;
  const int shapeH = aspect ? MonitorShapeHeight : SquareShapeHeight;
  PictureLayout layout = {{0, 0, 0, 0}, 1, 1, true};
  if (outputWidth <= 0 || outputHeight <= 0) return layout;

  // Fill the side that binds; the other gets the picture's shape, rounded to a
  // whole pixel.
  int width = outputWidth, height = outputHeight;
  if (static_cast<int64_t>(outputWidth) * shapeH >= static_cast<int64_t>(outputHeight) * shapeW) {
    width = static_cast<int>((static_cast<int64_t>(outputHeight) * shapeW + shapeH / 2) / shapeH);
    width = std::min(width, outputWidth);
  } else {
    height = static_cast<int>((static_cast<int64_t>(outputWidth) * shapeH + shapeW / 2) / shapeW);
    height = std::min(height, outputHeight);
  }
  layout.picture = {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
  layout.prescaleX = std::max(1, width / ScreenWidth);
  layout.prescaleY = std::max(1, height / ScreenHeight);
  layout.nearest =
      width == ScreenWidth * layout.prescaleX && height == ScreenHeight * layout.prescaleY;
  return layout;
}

bool Presenter::Create(SDL_Window* window, bool aspect, std::string* error) {
  aspect_ = aspect;
  window_ = window;
  surface_ = SDL_GetWindowSurface(window);
  if (surface_ == nullptr || surface_->format->BytesPerPixel != 4) {
    *error = surface_ ? "the window's pixels are not 32-bit" : SDL_GetError();
    return false;
  }
  rendererName_ = "window surface";
  format_ = SDL_AllocFormat(surface_->format->format);
  layoutValid_ = coloursValid_ = false;
  return true;
}

void Presenter::Destroy() {
  if (format_) SDL_FreeFormat(format_);
  format_ = nullptr;
  surface_ = nullptr;
  window_ = nullptr;
}

void Presenter::TexturesLost() {
  layoutValid_ = false;
}

// The taps of a whole-number enlargement by prescale, then a smooth scale to
// outSize, sampled at each output pixel's centre.
std::vector<Presenter::Tap> Presenter::TapsFor(int frameSize, int prescale, int outSize) {
  std::vector<Tap> taps(outSize);
  const int64_t enlarged = int64_t{frameSize} * prescale;
  for (int o = 0; o < outSize; ++o) {
    const int64_t pos = std::max<int64_t>(((2 * o + 1) * enlarged * 256 / outSize - 256) / 2, 0);
    const int64_t e0 = std::min<int64_t>(pos >> 8, enlarged - 1);
    const int64_t e1 = std::min<int64_t>(e0 + 1, enlarged - 1);
    Tap t{static_cast<uint16_t>(e0 / prescale), static_cast<uint16_t>(e1 / prescale),
          static_cast<uint16_t>(pos & 255)};
    if (t.a == t.b) t.w = 0;
    taps[o] = t;
  }
  return taps;
}

bool Presenter::LayOut() {
  surface_ = SDL_GetWindowSurface(window_);  // a new one after every change of size
  if (surface_ == nullptr) return false;
  layout_ = LayOutPicture(surface_->w, surface_->h, aspect_);
  columns_ = TapsFor(ScreenWidth, layout_.prescaleX, layout_.picture.w);
  rows_ = TapsFor(ScreenHeight, layout_.prescaleY, layout_.picture.h);
  spread_.assign(static_cast<size_t>(ScreenHeight) * layout_.picture.w, 0);
  SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
  shown_.clear();
  layoutValid_ = true;
  return true;
}

void Presenter::RebuildColours(const uint8_t (*palette)[3]) {
  for (int i = 0; i < 256; ++i) {
    colours_[i] = SDL_MapRGB(format_, Component8(palette[i][0]), Component8(palette[i][1]),
                             Component8(palette[i][2]));
  }
  coloursValid_ = true;
}

SDL_Rect Presenter::Scale(const uint8_t* frame, int left, int right, int top, int bottom) {
  const int width = layout_.picture.w;
  // The output columns and rows that take any of the changed pixels.
  int x0 = 0, x1 = width - 1, y0 = 0, y1 = layout_.picture.h - 1;
  while (x0 < width && columns_[x0].b < left) ++x0;
  while (x1 >= 0 && columns_[x1].a > right) --x1;
  while (y0 < layout_.picture.h && rows_[y0].b < top) ++y0;
  while (y1 >= 0 && rows_[y1].a > bottom) --y1;
  if (x0 > x1 || y0 > y1) return {0, 0, 0, 0};
  for (int y = top; y <= bottom; ++y) {
    const uint8_t* source = frame + y * ScreenWidth;
    uint32_t* out = spread_.data() + static_cast<size_t>(y) * width;
    for (int x = x0; x <= x1; ++x) {
      const Tap t = columns_[x];
      const uint32_t a = colours_[source[t.a]];
      out[x] = t.w ? Mix(a, colours_[source[t.b]], t.w) : a;
    }
  }
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  for (int y = y0; y <= y1; ++y) {
    const Tap t = rows_[y];
    auto* out = reinterpret_cast<uint32_t*>(pixels + (layout_.picture.y + y) * surface_->pitch) +
                layout_.picture.x;
    const uint32_t* a = spread_.data() + static_cast<size_t>(t.a) * width;
    if (t.w == 0) {
      std::copy(a + x0, a + x1 + 1, out + x0);
      continue;
    }
    const uint32_t* b = spread_.data() + static_cast<size_t>(t.b) * width;
    for (int x = x0; x <= x1; ++x) out[x] = Mix(a[x], b[x], t.w);
  }
  return {layout_.picture.x + x0, layout_.picture.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

void Presenter::Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged) {
  if (window_ == nullptr) return;
  const bool whole = !layoutValid_ || paletteChanged || !coloursValid_ || shown_.empty();
  if (!layoutValid_ && !LayOut()) return;
  if (paletteChanged || !coloursValid_) RebuildColours(palette);
  if (whole) {
    shown_.assign(frame, frame + ScreenBytes);
    Scale(frame, 0, ScreenWidth - 1, 0, ScreenHeight - 1);
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Only what changed since the last present: the box around the changed
  // pixels.
  int left = ScreenWidth, right = -1, top = ScreenHeight, bottom = -1;
  for (int y = 0; y < ScreenHeight; ++y) {
    const uint8_t* now = frame + y * ScreenWidth;
    uint8_t* was = shown_.data() + y * ScreenWidth;
    if (std::memcmp(now, was, ScreenWidth) == 0) continue;
    int l = 0, r = ScreenWidth - 1;
    while (now[l] == was[l]) ++l;
    while (now[r] == was[r]) --r;
    left = std::min(left, l), right = std::max(right, r);
    top = std::min(top, y), bottom = y;
    std::memcpy(was, now, ScreenWidth);
  }
  if (bottom < 0) {
    SDL_UpdateWindowSurface(window_);  // nothing new: the window itself asked to be drawn
    return;
  }
  SDL_Rect changed = Scale(frame, left, right, top, bottom);
  SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

}  // namespace jw
