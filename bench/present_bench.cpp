// Presenting a frame. Without a display: the palette conversion next to a plain copy of the
// same 256000 output bytes. With one (Xvfb in bench/run and ./check): the conversion into the
// window's streaming texture, the window's whole present as the game does it, and a copy of the
// window's pixels, which any present has to move at least once.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_convert.h"
#include "platform/replay/png_snapshot.h"
#include "platform/sdl/sdl_present.h"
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

// The colour table in ARGB8888, the format the window falls back to.
void ArgbColours(const uint8_t (*palette)[3], uint32_t (&colours)[256]) {
  for (int i = 0; i < 256; ++i) {
    colours[i] = 0xff000000u | uint32_t{Component8(palette[i][0])} << 16 |
                 uint32_t{Component8(palette[i][1])} << 8 | Component8(palette[i][2]);
  }
}

void BM_ConvertFrame(benchmark::State& state) {
  const GameFrame& frame = FrameFromPlay();
  uint32_t colours[256];
  ArgbColours(frame.palette, colours);
  std::vector<uint8_t> out(OutputBytes);
  for (auto _ : state) {
    ConvertFrame(frame.pixels.data(), colours, out.data(), ScreenWidth * 4);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * OutputBytes);
}
BENCHMARK(BM_ConvertFrame);

// The physical limit of the conversion: the same 256000 bytes written, from 256000 read.
void BM_CopyFrameBytes(benchmark::State& state) {
  std::vector<uint8_t> in(OutputBytes, 1), out(OutputBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), OutputBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * OutputBytes);
}
BENCHMARK(BM_CopyFrameBytes);

// --- With a display --------------------------------------------------------------------------

// The conversion through the texture lock, as the presenter does it: the upload to the renderer.
void BM_ConvertIntoTexture(benchmark::State& state) {
  BenchWindow window;
  std::string error;
  if (!window.Open(&error)) return state.SkipWithError(error.c_str());
  SDL_Renderer* renderer = SDL_CreateRenderer(window.get(), -1, 0);
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_GetWindowPixelFormat(window.get()),
                                   SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight)
               : nullptr;
  if (texture == nullptr) {
    if (renderer) SDL_DestroyRenderer(renderer);
    return state.SkipWithError(SDL_GetError());
  }
  const GameFrame& frame = FrameFromPlay();
  uint32_t colours[256];
  ArgbColours(frame.palette, colours);
  for (auto _ : state) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
      state.SkipWithError(SDL_GetError());
      break;
    }
    ConvertFrame(frame.pixels.data(), colours, static_cast<uint8_t*>(pixels), pitch);
    SDL_UnlockTexture(texture);
  }
  state.SetBytesProcessed(state.iterations() * OutputBytes);
  state.SetLabel(RendererName(renderer));
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
}
BENCHMARK(BM_ConvertIntoTexture)->UseRealTime();

// The game's whole present of one frame: conversion, upload, scaling to the window, showing.
void BM_PresentFrame(benchmark::State& state) {
  BenchWindow window;
  std::string error;
  if (!window.Open(&error)) return state.SkipWithError(error.c_str());
  Presenter presenter;
  if (!presenter.Create(window.get(), true, &error)) return state.SkipWithError(error.c_str());
  // Two frames that differ in every pixel, shown in turn: each present is a whole new frame,
  // even for a presenter that shows only what changed.
  const GameFrame& frame = FrameFromPlay();
  std::vector<uint8_t> other(frame.pixels);
  for (uint8_t& pixel : other) pixel ^= 1;
  const uint8_t* frames[] = {frame.pixels.data(), other.data()};
  presenter.Present(frames[1], frame.palette, true);
  size_t n = 0;
  for (auto _ : state) presenter.Present(frames[n++ % 2], frame.palette, false);
  int width = 0, height = 0;
  SDL_GetWindowSize(window.get(), &width, &height);
  const char* driver = SDL_GetCurrentVideoDriver();
  state.SetLabel(std::string(presenter.RendererName()) + " on " + (driver ? driver : "?") + " " +
                 std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The physical limit of a present: the window's pixels, 4 bytes each, copied once.
void BM_CopyWindowBytes(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(BenchWindowWidth) * BenchWindowHeight * 4;
  std::vector<uint8_t> in(bytes, 1), out(bytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyWindowBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace jw::bench
