// An SDL window set up as the game sets up its own: video only, its own pixels on X shared
// memory, at the game's default size. The game's own set-up lives inside its backend, so the
// hints are repeated here.
#pragma once

#include <SDL.h>

#include <string>

namespace jw::bench {

inline constexpr int BenchWindowWidth = 960, BenchWindowHeight = 720;  // the game's 3x, 4:3

class BenchWindow {
 public:
  BenchWindow() = default;
  BenchWindow(const BenchWindow&) = delete;
  BenchWindow& operator=(const BenchWindow&) = delete;
  ~BenchWindow();

  // False, with the reason, when there is no display.
  bool Open(std::string* error);
  SDL_Window* get() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
};

// A bare window for comparison with the game's start-up: opens, shows one frame in one colour,
// and waits until it is closed or sent SIGTERM. Returns the exit code.
int RunBareWindow();

}  // namespace jw::bench
