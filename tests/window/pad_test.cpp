// Gamepads in the window, driven by SDL's virtual joystick on the test display: each button
// types its keys through the timeline (where a recording sees them), the stick has its dead
// zone, a held direction repeats, and pads come and go while the game runs.
//   jewelwell_pad_test check          the test (exit 0 passed, 1 failed, 77 no display)
//   jewelwell_pad_test idle S [pad]   prints the share of a core taken over S seconds of waiting
#include <SDL.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/controls.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services.h"
#include "platform/timeline.h"

namespace {

constexpr int SkipCode = 77;
constexpr uint32_t SettleMs = 60;  // long enough for the window to look at the pad twice

std::vector<uint8_t> delivered;  // the ASCII codes the timeline let in, in order
int failures = 0;
int virtualIndex = -1;
SDL_Joystick* stick = nullptr;

void Expect(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
  ++failures;
}

std::string Codes(const std::vector<uint8_t>& codes) {
  std::string text;
  for (const uint8_t c : codes)
    text += c >= 32 && c < 127 ? std::string(1, char(c)) : "<" + std::to_string(c) + ">";
  return text;
}

// The codes the game would read now (each key as its ASCII code; these keys have no zero).
std::vector<uint8_t> TakeKeys() {
  std::vector<uint8_t> codes;
  while (jw::KeyAvailable()) codes.push_back(jw::GetKey());
  return codes;
}

void PlugIn() {
  SDL_VirtualJoystickDesc desc = {};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "jewelwell test pad";
  virtualIndex = SDL_JoystickAttachVirtualEx(&desc);
  stick = virtualIndex >= 0 ? SDL_JoystickOpen(virtualIndex) : nullptr;
  if (!stick) {
    std::fprintf(stderr, "FAIL: no virtual pad: %s\n", SDL_GetError());
    jw::ExitProgram(1);
  }
  jw::DelayMs(SettleMs);
}

void Unplug() {
  SDL_JoystickClose(stick);
  stick = nullptr;
  SDL_JoystickDetachVirtual(virtualIndex);
  jw::DelayMs(SettleMs);
}

void Press(SDL_GameControllerButton button) {
  SDL_JoystickSetVirtualButton(stick, button, 1);
  jw::DelayMs(SettleMs);
  SDL_JoystickSetVirtualButton(stick, button, 0);
  jw::DelayMs(SettleMs);
}

void Stick(Sint16 value) {
  SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, value);
  jw::DelayMs(SettleMs);
}

void CheckButtons() {
  struct Case {
    SDL_GameControllerButton button;
    const char* keys;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "j"},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "l"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, " "},   {SDL_CONTROLLER_BUTTON_A, "ka"},
      {SDL_CONTROLLER_BUTTON_B, " e"},          {SDL_CONTROLLER_BUTTON_X, "n"},
      {SDL_CONTROLLER_BUTTON_Y, "+"},           {SDL_CONTROLLER_BUTTON_START, "p"},
      {SDL_CONTROLLER_BUTTON_BACK, "\x1b"},     {SDL_CONTROLLER_BUTTON_DPAD_UP, ""},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
  };
  for (const Case& c : cases) {
    Press(c.button);
    const std::string keys = Codes(TakeKeys());
    const std::string want = Codes(std::vector<uint8_t>(c.keys, c.keys + std::strlen(c.keys)));
    Expect(keys == want, std::string("button ") + SDL_GameControllerGetStringForButton(c.button) +
                             " typed '" + keys + "', not '" + want + "'");
  }
}

void CheckStick() {
  Stick(-30000);  // pushed left: j
  Stick(-12000);  // back towards the middle, still past the release zone: held, nothing new
  Stick(-30000);
  Stick(-4000);  // let go
  Stick(12000);  // to the right, but not past half way: nothing
  Stick(0);
  Stick(32767);   // right: l
  Stick(-32768);  // straight over to the left: j
  Stick(0);
  const std::string keys = Codes(TakeKeys());
  Expect(keys == "jlj", "the stick typed '" + keys + "', not 'jlj'");
}

void CheckRepeatAndHotPlug() {
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  jw::DelayMs(700);  // the first key, then repeats from 400 ms on, every 50 ms
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0);
  jw::DelayMs(SettleMs);
  const std::vector<uint8_t> held = TakeKeys();
  Expect(held.size() >= 3 && held.size() <= 9 && held == std::vector<uint8_t>(held.size(), 'l'),
         "a held right typed '" + Codes(held) + "', not a few l");
  jw::DelayMs(300);
  Expect(TakeKeys().empty(), "keys after the direction was let go");

  // Pulled out while held: the repeat stops with it; plugged in again: it plays again.
  SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  jw::DelayMs(SettleMs);
  Unplug();
  TakeKeys();
  jw::DelayMs(600);
  Expect(TakeKeys().empty(), "a pad pulled out while held went on typing");
  PlugIn();
  Press(SDL_CONTROLLER_BUTTON_A);
  const std::string again = Codes(TakeKeys());
  Expect(again == "ka", "a pad plugged in again typed '" + again + "', not 'ka'");
}

void RunCheck() {
  PlugIn();
  CheckButtons();
  CheckStick();
  CheckRepeatAndHotPlug();
  // Every key the pad typed came in through the timeline, as a recording sees them.
  const std::string all = Codes(delivered);
  Expect(all.find("jl ka en+p<27>jlj") == 0, "the timeline let in '" + all + "'");
  if (failures == 0) std::printf("passed\n");
  jw::ExitProgram(failures == 0 ? 0 : 1);
}

double seconds = 0;
bool withPad = false;

double CpuSeconds() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Waits as the game does for a key, with nothing pressed.
void RunIdle() {
  if (withPad) PlugIn();
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
    jw::KeyAvailable();
  }
  const double real =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("idle %s pad: %.2f%% of a core\n", withPad ? "with a" : "without a",
              100 * (CpuSeconds() - cpuStart) / real);
  jw::ExitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  void (*entry)() = nullptr;
  if (mode == "check") entry = RunCheck;
  if (mode == "idle" && argc > 2) {
    seconds = std::atof(argv[2]);
    withPad = argc > 3 && std::string(argv[3]) == "pad";
    entry = RunIdle;
  }
  if (!entry) {
    std::fprintf(stderr, "usage: jewelwell_pad_test check | idle SECONDS [pad]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::printf("no DISPLAY: gamepad test skipped\n");
    return SkipCode;
  }
  // The test display has no window manager to give the window the focus, which SDL wants
  // before it passes on a pad's buttons.
  setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  std::string error;
  std::unique_ptr<jw::Timeline> window =
      jw::OpenWindow({.controls = &jw::GameControls()}, jw::LocalTimeOfDay(), jw::NoEnd, &error);
  if (!window) {
    std::printf("no window (%s): gamepad test skipped\n", error.c_str());
    return SkipCode;
  }
  window->onDeliver = [](const jw::TimelineItem& item) {
    if (item.kind == jw::TimelineItem::Key) delivered.push_back(item.ascii);
  };
  jw::AddExitStep([&window] { window->Restore(); });
  jw::InstallBackend(window.get());
  window->Run(entry);
  jw::ExitProgram(0);
}
