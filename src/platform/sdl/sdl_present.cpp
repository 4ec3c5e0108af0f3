#include "platform/sdl/sdl_present.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  if (!CreateOnSurface(surface, aspect, error)) return false;
  window_ = window;
  return true;
}

bool Presenter::CreateOnSurface(SDL_Surface* surface, bool aspect, std::string* error) {
  Destroy();
  if (surface->format->BytesPerPixel != 4) {
    *error = "the window's pixels are not 32-bit";
    return false;
  }
  aspect_ = aspect;
  surface_ = surface;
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

namespace {

// Four pixels, as compilers keep them in one vector register.
using Pixels4 = uint32_t __attribute__((vector_size(16)));

Pixels4 Load4(const uint32_t* in) {
  Pixels4 v;
  std::memcpy(&v, in, sizeof v);
  return v;
}
void Store4(uint32_t* out, Pixels4 v) {
  std::memcpy(out, &v, sizeof v);
}

// The window's pixels are read next by the X server, in another process: stores that go
// straight to memory spare it fetching each line from this core's cache, and this core the
// reading of lines it only overwrites. Where the processor has no such store, a plain one.
#if defined(__SSE2__)
bool Streamable(const uint32_t* out) {
  return reinterpret_cast<uintptr_t>(out) % sizeof(Pixels4) == 0;
}
void Stream4(uint32_t* out, Pixels4 v) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(out), reinterpret_cast<__m128i>(v));
}
void StreamsDone() {
  _mm_sfence();
}
#else
bool Streamable(const uint32_t*) {
  return false;
}
void Stream4(uint32_t* out, Pixels4 v) {
  Store4(out, v);
}
void StreamsDone() {}
#endif

// Each of count pixels across times, in a row: four pixels at a time, shuffled in registers into
// whole 16-byte stores for the enlargements by 2, 3 and 4. Put stores one group of four.
template <typename Put>
void RepeatRow(const uint32_t* in, int count, int across, uint32_t* out, Put put) {
  int s = 0;
  switch (across) {
    case 2:
      for (; s + 4 <= count; s += 4, out += 8) {
        const Pixels4 v = Load4(in + s);
        put(out, __builtin_shufflevector(v, v, 0, 0, 1, 1));
        put(out + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
      }
      break;
    case 3:
      for (; s + 4 <= count; s += 4, out += 12) {
        const Pixels4 v = Load4(in + s);
        put(out, __builtin_shufflevector(v, v, 0, 0, 0, 1));
        put(out + 4, __builtin_shufflevector(v, v, 1, 1, 2, 2));
        put(out + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3));
      }
      break;
    case 4:
      for (; s + 4 <= count; s += 4, out += 16) {
        const Pixels4 v = Load4(in + s);
        put(out, __builtin_shufflevector(v, v, 0, 0, 0, 0));
        put(out + 4, __builtin_shufflevector(v, v, 1, 1, 1, 1));
        put(out + 8, __builtin_shufflevector(v, v, 2, 2, 2, 2));
        put(out + 12, __builtin_shufflevector(v, v, 3, 3, 3, 3));
      }
      break;
    default:
      break;
  }
  for (; s < count; ++s) {
    for (int k = 0; k < across; ++k) *out++ = in[s];
  }
}

// The same into rows rows of the output, pitch pixels apart: each made anew from the row in
// the cache rather than copied from the last, which the stores to memory no longer hold.
void RepeatPixels(const uint32_t* in, int count, int across, uint32_t* out, size_t pitch,
                  int rows) {
  const bool stream = Streamable(out) && pitch % 4 == 0;
  for (int r = 0; r < rows; ++r, out += pitch) {
    if (stream) {
      RepeatRow(in, count, across, out, Stream4);
    } else {
      RepeatRow(in, count, across, out, Store4);
    }
  }
}

// out = a and b mixed, b weighted w/256, byte by byte: the same as Mix on each pixel, written
// so that compilers do many bytes at a time; made twice, for processors with and without AVX2,
// and the loader picks the one the processor has (where it can: Windows' loader cannot, and
// takes the one for every processor).
#ifdef _WIN32
#define JEWELWELL_BLEND_CLONES
#else
#define JEWELWELL_BLEND_CLONES __attribute__((target_clones("avx2", "default")))
#endif
JEWELWELL_BLEND_CLONES void BlendRow(uint8_t* out, const uint8_t* a, const uint8_t* b, size_t bytes,
                                     uint16_t w) {
  const uint16_t v = static_cast<uint16_t>(256 - w);
  for (size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint16_t>(a[i] * v + b[i] * w) >> 8);
  }
}

}  // namespace

bool Presenter::LayOut() {
  if (window_) {
    surface_ = SDL_GetWindowSurface(window_);  // a new one after every change of size
    if (surface_ == nullptr) return false;
  }
  layout_ = LayOutPicture(surface_->w, surface_->h, aspect_);
  columns_ = TapsFor(ScreenWidth, layout_.prescaleX, layout_.picture.w);
  rows_ = TapsFor(ScreenHeight, layout_.prescaleY, layout_.picture.h);
  // A plain enlargement across: every output column takes frame pixel x / prescale alone.
  across_ = layout_.prescaleX;
  if (layout_.picture.w != ScreenWidth * across_) across_ = 0;
  for (int x = 0; across_ > 0 && x < layout_.picture.w; ++x) {
    if (columns_[x].w != 0 || columns_[x].a != x / across_) across_ = 0;
  }
  for (std::vector<uint32_t>& row : scaled_) row.assign(layout_.picture.w, 0);
  for (std::vector<uint32_t>& row : coloured_) row.assign(ScreenWidth, 0);
  mixed_.assign(ScreenWidth, 0);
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

const uint32_t* Presenter::ColouredRow(const uint8_t* frame, int y, int first, int last) {
  const int slot = y & 1;
  uint32_t* out = coloured_[slot].data();
  if (colouredRow_[slot] == y) return out;
  colouredRow_[slot] = y;
  const uint8_t* source = frame + y * ScreenWidth;
  for (int s = first; s <= last; ++s) out[s] = colours_[source[s]];
  return out;
}

const uint32_t* Presenter::ScaledRow(const uint8_t* frame, int y, int x0, int x1) {
  const int slot = y & 1;
  uint32_t* out = scaled_[slot].data();
  if (scaledRow_[slot] == y) return out;
  scaledRow_[slot] = y;
  const uint8_t* source = frame + y * ScreenWidth;
  for (int x = x0; x <= x1; ++x) {
    const Tap t = columns_[x];
    const uint32_t a = colours_[source[t.a]];
    out[x] = t.w ? Mix(a, colours_[source[t.b]], t.w) : a;
  }
  return out;
}

void Presenter::ScaleRowsAcross(const uint8_t* frame, int x0, int x1, int y0, int y1) {
  // Whole frame pixels, from the one under x0 to the one under x1: the pixels they cover
  // beyond x0..x1 are the frame's as it is, so writing them too does no harm.
  const int first = x0 / across_, last = x1 / across_, count = last - first + 1;
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const size_t pitch = static_cast<size_t>(surface_->pitch) / 4;
  for (int y = y0; y <= y1;) {
    const Tap t = rows_[y];
    auto* out = reinterpret_cast<uint32_t*>(pixels + (layout_.picture.y + y) * surface_->pitch) +
                layout_.picture.x + first * across_;
    const uint32_t* a = ColouredRow(frame, t.a, first, last) + first;
    if (t.w == 0) {
      // Every output row in a run that shows this frame row alone, in one pass.
      int rows = 1;
      while (y + rows <= y1 && rows_[y + rows].w == 0 && rows_[y + rows].a == t.a) ++rows;
      RepeatPixels(a, count, across_, out, pitch, rows);
      y += rows;
      continue;
    }
    // Two frame rows mixed before the enlargement: a third of the work of mixing after it.
    const uint32_t* b = ColouredRow(frame, t.b, first, last) + first;
    BlendRow(reinterpret_cast<uint8_t*>(mixed_.data()), reinterpret_cast<const uint8_t*>(a),
             reinterpret_cast<const uint8_t*>(b), static_cast<size_t>(count) * 4, t.w);
    RepeatPixels(mixed_.data(), count, across_, out, pitch, 1);
    ++y;
  }
  StreamsDone();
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
  scaledRow_[0] = scaledRow_[1] = colouredRow_[0] = colouredRow_[1] = -1;  // a new frame
  const SDL_Rect covered = {layout_.picture.x + x0, layout_.picture.y + y0, x1 - x0 + 1,
                            y1 - y0 + 1};
  if (across_ > 0) {
    ScaleRowsAcross(frame, x0, x1, y0, y1);
    return covered;
  }
  auto* pixels = static_cast<uint8_t*>(surface_->pixels);
  const size_t bytes = static_cast<size_t>(x1 - x0 + 1) * 4;
  for (int y = y0; y <= y1; ++y) {
    const Tap t = rows_[y];
    auto* out = reinterpret_cast<uint32_t*>(pixels + (layout_.picture.y + y) * surface_->pitch) +
                layout_.picture.x + x0;
    const uint32_t* a = ScaledRow(frame, t.a, x0, x1) + x0;
    if (t.w == 0) {
      std::memcpy(out, a, bytes);  // a finished row again
      continue;
    }
    const uint32_t* b = ScaledRow(frame, t.b, x0, x1) + x0;
    BlendRow(reinterpret_cast<uint8_t*>(out), reinterpret_cast<const uint8_t*>(a),
             reinterpret_cast<const uint8_t*>(b), bytes, t.w);
  }
  return covered;
}

SDL_Rect Presenter::Draw(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged) {
  if (surface_ == nullptr) return {0, 0, 0, 0};
  const bool whole = !layoutValid_ || paletteChanged || !coloursValid_ || shown_.empty();
  if (!layoutValid_ && !LayOut()) return {0, 0, 0, 0};
  if (paletteChanged || !coloursValid_) RebuildColours(palette);
  if (whole) {
    shown_.assign(frame, frame + ScreenBytes);
    Scale(frame, 0, ScreenWidth - 1, 0, ScreenHeight - 1);
    return {0, 0, surface_->w, surface_->h};  // the black around the picture too
  }
  // Only what changed since the last present: the box around the changed pixels.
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
  if (bottom < 0) return {0, 0, 0, 0};
  return Scale(frame, left, right, top, bottom);
}

void Presenter::Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged) {
  if (window_ == nullptr) return;
  const SDL_Rect changed = Draw(frame, palette, paletteChanged);
  if (changed.w == 0 || (changed.w == surface_->w && changed.h == surface_->h)) {
    // A whole new picture, or nothing new: then the window itself asked to be drawn.
    SDL_UpdateWindowSurface(window_);
    return;
  }
  SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

}  // namespace jw
