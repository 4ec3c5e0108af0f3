#include "window_setup.h"

#include <cstdio>
#include <cstdlib>

namespace jw::bench {

namespace {

// Only a display that shows the window is measured: never SDL's invisible offscreen driver.
void SetGameHints() {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SDL_Window* CreateGameSizedWindow(const char* title) {
  return SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, BenchWindowWidth,
                          BenchWindowHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

}  // namespace

BenchWindow::~BenchWindow() {
  if (window_) SDL_DestroyWindow(window_);
}

// Video comes up once for the whole run and stays: a display connection opened and closed for
// every run of a benchmark now and then fails to open on a busy Xvfb.
bool BenchWindow::Open(std::string* error) {
  static const std::string videoError = [] {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SetGameHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
    std::atexit([] { SDL_QuitSubSystem(SDL_INIT_VIDEO); });
    return std::string();
  }();
  if (!videoError.empty()) {
    *error = videoError;
    return false;
  }
  window_ = CreateGameSizedWindow("jewelwell bench");
  if (window_ == nullptr) {
    *error = std::string("no window: ") + SDL_GetError();
    return false;
  }
  return true;
}

int RunBareWindow() {
  SetGameHints();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "jewelwell_bench: no display: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = CreateGameSizedWindow("bare window");
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "jewelwell_bench: no window: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  // One colour into the window's own pixels, shown as the game shows its frames.
  auto show = [window] {
    SDL_Surface* pixels = SDL_GetWindowSurface(window);
    if (pixels == nullptr) return;
    SDL_FillRect(pixels, nullptr, SDL_MapRGB(pixels->format, 40, 80, 160));
    SDL_UpdateWindowSurface(window);
  };
  show();
  SDL_Event event;
  while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) show();
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace jw::bench
