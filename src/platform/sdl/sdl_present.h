// Showing the 320x200 frame in the window: through the palette into a streaming
// texture, then scaled to the shape of a VGA monitor (4:3, each pixel 1.2 times
// as tall as wide) and kept sharp: a whole-number enlargement with nearest
// pixels first, then a smooth scale to the final size, which is nearest too
// where the whole scale is a whole number. The rest is black.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace jw {

// Where the picture goes in an output of the given size, and how it gets there.
struct PictureLayout {
  SDL_Rect picture;  // the picture's place in the output; black around it
  int prescaleX;     // the whole-number enlargement with nearest pixels, at least 1
  int prescaleY;
  bool nearest;  // the picture is exactly the enlargement: no smooth scaling is
                 // needed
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

  // Shows frame (320x200 palette indices) in the colours of palette (256
  // entries of 6-bit components). paletteChanged: the colour table must be
  // rebuilt first.
  void Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged);

  // The output changed size, or the renderer lost its textures: lay out again
  // at the next present.
  void OutputChanged() { layoutValid_ = false; }
  void TexturesLost();

  const char* RendererName() const { return rendererName_; }

 private:
  bool LayOut();
  void RebuildColours(const uint8_t (*palette)[3]);

  // Where one output pixel takes its colour: frame pixels a and b, b weighted
  // w/256.
  struct Tap {
    uint16_t a, b;
    uint16_t w;
  };
  static std::vector<Tap> TapsFor(int frameSize, int prescale, int outSize);
  // Scales the frame's rows top..bottom, columns left..right into the window's
  // surface; returns the output rectangle they cover.
  SDL_Rect Scale(const uint8_t* frame, int left, int right, int top, int bottom);

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // the window's own pixels (X shared memory)
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> spread_;  // the frame's rows, coloured and scaled across
  std::vector<uint8_t> shown_;    // the frame as last shown
  SDL_PixelFormat* format_ = nullptr;
  const char* rendererName_ = "";
  bool aspect_ = true;
  bool layoutValid_ = false;
  bool coloursValid_ = false;
  PictureLayout layout_ = {};
  uint32_t colours_[256] = {};
};

}  // namespace jw
