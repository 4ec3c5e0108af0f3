// Showing the 320x200 frame in the window: each palette index through a table of ready 32-bit
// pixels, scaled to the shape of a VGA monitor (4:3, each pixel 1.2 times as tall as wide) and
// kept sharp: a whole-number enlargement with nearest pixels first, then a smooth scale to the
// final size, which is nearest too where the whole scale is a whole number. The rest is black.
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

// Shows the frame in a window: the presenter draws into the window's own pixels (its surface,
// on X11 shared memory) and asks the window to show the rows that changed.
class Presenter {
 public:
  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  ~Presenter() { Destroy(); }

  // Draws into window's surface, which must have 32-bit pixels.
  bool Create(SDL_Window* window, bool aspect, std::string* error);
  // Draws into surface (32-bit pixels) and shows nothing: a window's pixels without the window.
  bool CreateOnSurface(SDL_Surface* surface, bool aspect, std::string* error);
  void Destroy();

  // Shows frame (320x200 palette indices) in the colours of palette (256 entries of 6-bit
  // components). paletteChanged: the colour table must be rebuilt first.
  void Present(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged);
  // The drawing half of Present: the palette lookup, the scaling and the writing into the
  // surface, for the rows that changed since the last one (all of them after a change of
  // palette or layout). Returns the rectangle of the surface it wrote (w 0: none).
  SDL_Rect Draw(const uint8_t* frame, const uint8_t (*palette)[3], bool paletteChanged);

  // The output changed size: lay out again at the next present.
  void OutputChanged() { layoutValid_ = false; }

 private:
  bool LayOut();
  void RebuildColours(const uint8_t (*palette)[3]);

  // Where one output pixel takes its colour: frame pixels a and b, b weighted w/256.
  struct Tap {
    uint16_t a, b;
    uint16_t w;
  };
  static std::vector<Tap> TapsFor(int frameSize, int prescale, int outSize);
  // Frame row y through the palette (pixels first..last), or coloured and scaled across
  // (output columns x0..x1), in one of two rows kept while a present lasts: an output row takes
  // one frame row, or two neighbours mixed.
  const uint32_t* ColouredRow(const uint8_t* frame, int y, int first, int last);
  const uint32_t* ScaledRow(const uint8_t* frame, int y, int x0, int x1);
  // Output rows y0..y1, columns x0..x1, where each frame pixel is across_ output pixels wide.
  void ScaleRowsAcross(const uint8_t* frame, int x0, int x1, int y0, int y1);
  // Scales the frame's rows top..bottom, columns left..right into the surface; returns the
  // output rectangle they cover.
  SDL_Rect Scale(const uint8_t* frame, int left, int right, int top, int bottom);

  SDL_Window* window_ = nullptr;    // nullptr: drawing into a given surface only
  SDL_Surface* surface_ = nullptr;  // the window's own pixels (X shared memory)
  std::vector<Tap> columns_, rows_;
  int across_ = 0;  // each frame pixel is exactly this many output pixels wide; 0: mixed
  std::vector<uint32_t> scaled_[2];    // frame rows coloured and scaled across (mixed columns)
  std::vector<uint32_t> coloured_[2];  // frame rows through the palette (whole enlargements)
  int scaledRow_[2] = {-1, -1}, colouredRow_[2] = {-1, -1};  // which frame row each holds
  std::vector<uint32_t> mixed_;                              // two coloured rows mixed
  std::vector<uint8_t> shown_;                               // the frame as last shown
  SDL_PixelFormat* format_ = nullptr;
  bool aspect_ = true;
  bool layoutValid_ = false;
  bool coloursValid_ = false;
  PictureLayout layout_ = {};
  uint32_t colours_[256] = {};  // the palette as ready pixels of the surface's format
};

}  // namespace jw
