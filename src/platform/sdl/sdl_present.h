// Showing the 320x200 frame in the window: through the palette into a streaming texture, then
// scaled to the shape of a VGA monitor (4:3, each pixel 1.2 times as tall as wide) and kept
// sharp: a whole-number enlargement with nearest pixels first, then a smooth scale to the final
// size, which is nearest too where the whole scale is a whole number. The rest is black.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace jw {

// Where the picture goes in an output of the given size, and how it gets there.
struct PictureLayout {
  SDL_Rect picture;  // the picture's place in the output; black around it
  int prescaleX;     // the whole-number enlargement with nearest pixels, at least 1
  int prescaleY;
  bool nearest;  // the picture is exactly the enlargement: no smooth scaling is needed
};

// aspect: the 4:3 shape of the monitor; otherwise square pixels (320:200).
PictureLayout LayOutPicture(int outputWidth, int outputHeight, bool aspect);

class Presenter {
 public:
  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  ~Presenter() { Destroy(); }

  // Makes the renderer and the textures for window.
  bool Create(SDL_Window* window, bool aspect, std::string* error);
  void Destroy();

  // Shows frame (320x200 palette indices) in the colours of palette (256 entries of 6-bit
  // components). paletteChanged: the colour table must be rebuilt first.
  void Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged);

  // The output changed size, or the renderer lost its textures: lay out again at the next
  // present.
  void OutputChanged() { layoutValid_ = false; }
  void TexturesLost();

  const char* RendererName() const { return rendererName_; }

 private:
  bool LayOut();
  void RebuildColours(const uint8_t (*palette)[3]);
  void Convert(const uint8_t* frame);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;     // 320x200, streaming
  SDL_Texture* enlarged_ = nullptr;  // the whole-number enlargement, a render target
  SDL_PixelFormat* format_ = nullptr;
  const char* rendererName_ = "";
  bool aspect_ = true;
  bool layoutValid_ = false;
  bool coloursValid_ = false;
  PictureLayout layout_ = {};
  uint32_t colours_[256] = {};
};

}  // namespace jw
