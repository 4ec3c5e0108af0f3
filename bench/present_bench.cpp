// Presenting a frame, with a display (Xvfb in bench/run and ./check; skipped without one): the
// window's presenter (Presenter::Draw, its own work; Presenter::Present, with showing) in a
// window made as the game makes its own, next to a plain copy of the window's pixels, which any
// present has to move at least once.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/sdl_present.h"
#include "replay/png_snapshot.h"
#include "screen/frame_buffer.h"
#include "scripted_play.h"
#include "window_setup.h"

namespace jw::bench {

namespace {

// A frame from play: the background picture, the well with jewels, the panels.
struct GameFrame {
  std::vector<uint8_t> pixels;
  uint8_t palette[256][3];
};

const GameFrame& FrameFromPlay() {
  static const GameFrame frame = [] {
    constexpr uint64_t PlayTicks = 2000;
    PlayInProcess(ParseOrStop(LongGameScript(PlayTicks, 7)));
    GameFrame f;
    f.pixels.assign(video.FrameBuffer, video.FrameBuffer + ScreenBytes);
    std::memcpy(f.palette, video.Palette, sizeof f.palette);
    return f;
  }();
  return frame;
}

// The window, with the presenter drawing into its pixels; skips the benchmark without a display.
struct PresentSetup {
  BenchWindow window;
  Presenter presenter;
  // Two frames that differ in every pixel, shown in turn: each present is a whole new frame,
  // even for a presenter that shows only what changed.
  std::vector<uint8_t> frames[2];

  bool Open(benchmark::State& state) {
    std::string error;
    if (!window.Open(&error) || !presenter.Create(window.get(), true, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    const GameFrame& frame = FrameFromPlay();
    frames[0] = frame.pixels;
    frames[1] = frame.pixels;
    for (uint8_t& pixel : frames[1]) pixel ^= 1;
    presenter.Present(frames[1].data(), frame.palette, true);
    return true;
  }
  const uint8_t* Frame(size_t n) const { return frames[n % 2].data(); }
  void Label(benchmark::State& state) const {
    int width = 0, height = 0;
    SDL_GetWindowSize(window.get(), &width, &height);
    const char* driver = SDL_GetCurrentVideoDriver();
    state.SetLabel(std::string("window surface on ") + (driver ? driver : "?") + " " +
                   std::to_string(width) + "x" + std::to_string(height));
  }
};

// Presenter::Draw on a whole new frame: the game's own work for it (the palette lookup, the
// scaling to 960x720 and the writing into the window's pixels), without showing them.
void BM_PresenterDraw(benchmark::State& state) {
  PresentSetup setup;
  if (!setup.Open(state)) return;
  const GameFrame& frame = FrameFromPlay();
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(setup.presenter.Draw(setup.Frame(n++), frame.palette, false));
  }
  setup.Label(state);
}
BENCHMARK(BM_PresenterDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Presenter::Present on a whole new frame: Draw, then SDL_UpdateWindowSurface shows it.
void BM_PresentFrame(benchmark::State& state) {
  PresentSetup setup;
  if (!setup.Open(state)) return;
  const GameFrame& frame = FrameFromPlay();
  size_t n = 0;
  for (auto _ : state) setup.presenter.Present(setup.Frame(n++), frame.palette, false);
  setup.Label(state);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// SDL_UpdateWindowSurface alone on the whole window, as Present ends a whole new frame: the X
// server's copy of the window's pixels from shared memory, which no code of the game's does.
void BM_ShowWindow(benchmark::State& state) {
  PresentSetup setup;
  if (!setup.Open(state)) return;
  for (auto _ : state) SDL_UpdateWindowSurface(setup.window.get());
  setup.Label(state);
}
BENCHMARK(BM_ShowWindow)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Presenter::Present on a frame that changed in three cells of the well, as a moving stick
// changes it: only the rows around them are drawn and shown.
void BM_PresentFewCells(benchmark::State& state) {
  PresentSetup setup;
  if (!setup.Open(state)) return;
  const GameFrame& frame = FrameFromPlay();
  std::vector<uint8_t> moved = setup.frames[0];
  constexpr int CellLeft = 140, CellTop = 60, CellWidth = 13, StickHeight = 36;
  for (int y = CellTop; y < CellTop + StickHeight; ++y) {
    for (int x = CellLeft; x < CellLeft + CellWidth; ++x) moved[x + ScreenWidth * y] ^= 1;
  }
  setup.presenter.Present(setup.Frame(0), frame.palette, false);
  const uint8_t* frames[] = {moved.data(), setup.Frame(0)};
  size_t n = 0;
  for (auto _ : state) setup.presenter.Present(frames[n++ % 2], frame.palette, false);
  setup.Label(state);
}
BENCHMARK(BM_PresentFewCells)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The limit of any present: the window's 960x720 pixels, 4 bytes each, copied once (memcpy)
// into the window's own pixels, in the same window as the presenter's.
void BM_CopyWindowPixels(benchmark::State& state) {
  PresentSetup setup;
  if (!setup.Open(state)) return;
  SDL_Surface* surface = SDL_GetWindowSurface(setup.window.get());
  if (surface == nullptr) return state.SkipWithError(SDL_GetError());
  const size_t bytes = static_cast<size_t>(surface->pitch) * surface->h;
  std::vector<uint8_t> in(bytes, 1);
  for (auto _ : state) {
    std::memcpy(surface->pixels, in.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  setup.Label(state);
}
BENCHMARK(BM_CopyWindowPixels)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

}  // namespace jw::bench
