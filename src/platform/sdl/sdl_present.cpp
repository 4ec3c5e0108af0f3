#include "platform/sdl/sdl_present.h"

#include <algorithm>

#include "platform/snapshot/png_snapshot.h"
#include "screen/frame_buffer.h"

namespace jw {

namespace {

// The shape of the picture, width to height: a VGA monitor shows 320x200 on a 4:3 tube.
constexpr int MonitorShapeWidth = 4, MonitorShapeHeight = 3;
constexpr int SquareShapeWidth = ScreenWidth, SquareShapeHeight = ScreenHeight;

constexpr Uint32 FallbackPixelFormat = SDL_PIXELFORMAT_ARGB8888;

// The window's own 32-bit format, so that nothing is converted on the way out; else ARGB.
Uint32 TextureFormatFor(SDL_Window* window) {
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  const bool usable = format != SDL_PIXELFORMAT_UNKNOWN && !SDL_ISPIXELFORMAT_FOURCC(format) &&
                      !SDL_ISPIXELFORMAT_INDEXED(format) && SDL_BYTESPERPIXEL(format) == 4;
  return usable ? format : FallbackPixelFormat;
}

}  // namespace

PictureLayout LayOutPicture(int outputWidth, int outputHeight, bool aspect) {
  const int shapeW = aspect ? MonitorShapeWidth : SquareShapeWidth;
  const int shapeH = aspect ? MonitorShapeHeight : SquareShapeHeight;
  PictureLayout layout = {{0, 0, 0, 0}, 1, 1, true};
  if (outputWidth <= 0 || outputHeight <= 0) return layout;

  // Fill the side that binds; the other gets the picture's shape, rounded to a whole pixel.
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
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ == nullptr) {
    *error = SDL_GetError();
    return false;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) rendererName_ = info.name;

  const Uint32 pixelFormat = TextureFormatFor(window);
  format_ = SDL_AllocFormat(pixelFormat);
  frame_ = SDL_CreateTexture(renderer_, pixelFormat, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                             ScreenHeight);
  if (format_ == nullptr || frame_ == nullptr) {
    *error = SDL_GetError();
    Destroy();
    return false;
  }
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  layoutValid_ = coloursValid_ = false;
  return true;
}

void Presenter::Destroy() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (frame_) SDL_DestroyTexture(frame_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (format_) SDL_FreeFormat(format_);
  enlarged_ = frame_ = nullptr;
  renderer_ = nullptr;
  format_ = nullptr;
}

void Presenter::TexturesLost() {
  // The frame texture is filled anew at every present; only the target must be made again.
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  enlarged_ = nullptr;
  layoutValid_ = false;
}

bool Presenter::LayOut() {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  layout_ = LayOutPicture(width, height, aspect_);
  const int enlargedW = ScreenWidth * layout_.prescaleX;
  const int enlargedH = ScreenHeight * layout_.prescaleY;
  int haveW = 0, haveH = 0;
  if (enlarged_) SDL_QueryTexture(enlarged_, nullptr, nullptr, &haveW, &haveH);
  if (enlarged_ && (layout_.nearest || haveW != enlargedW || haveH != enlargedH)) {
    SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
  }
  if (!layout_.nearest && enlarged_ == nullptr) {
    // Without render targets the frame goes straight to its place, smoothly scaled.
    enlarged_ = SDL_CreateTexture(renderer_, format_->format, SDL_TEXTUREACCESS_TARGET, enlargedW,
                                  enlargedH);
    if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
  }
  SDL_SetTextureScaleMode(
      frame_, enlarged_ || layout_.nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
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

void Presenter::Convert(const uint8_t* frame) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frame_, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < ScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
    const uint8_t* source = frame + y * ScreenWidth;
    for (int x = 0; x < ScreenWidth; ++x) row[x] = colours_[source[x]];
  }
  SDL_UnlockTexture(frame_);
}

void Presenter::Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged) {
  if (renderer_ == nullptr) return;
  if (!layoutValid_ && !LayOut()) return;
  if (paletteChanged || !coloursValid_) RebuildColours(palette);
  Convert(frame);

  if (enlarged_) {
    SDL_SetRenderTarget(renderer_, enlarged_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, enlarged_ ? enlarged_ : frame_, nullptr, &layout_.picture);
  SDL_RenderPresent(renderer_);
}

}  // namespace jw
