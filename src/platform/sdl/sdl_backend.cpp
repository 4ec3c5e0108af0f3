// The window backend. Everything runs on the main thread: ticks and keys are let in only where
// the game waits (KeyAvailable, GetKey, DelayMs), so a tick's step never falls inside a command.
// While nothing is due the thread sleeps in SDL's event wait until the next tick or frame.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sdl_present.h"
#include "platform/sdl/sdl_x11_end.h"
#include "platform/timeline.h"
#include "platform/video.h"

namespace jw {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr char WindowTitle[] = "jewelwell";
// 3x, in the 4:3 shape of the monitor, or of square pixels.
constexpr int DefaultWindowWidth = 960, DefaultWindowHeight = 720, SquareWindowHeight = 600;
constexpr auto NoticeTime = std::chrono::seconds(3);  // a saved screenshot's name in the title
constexpr int FallbackRefreshHz = 60;                 // for displays that do not say (Xvfb says 0)
constexpr int MaxScreenshotsPerSecond = 99;
constexpr uint64_t FastPlayback = 8;
constexpr int VideoAttempts = 5;
constexpr Uint32 VideoRetryMs = 200;
constexpr uint64_t NsPerSecond = 1'000'000'000;
// While a pad is plugged in, the window looks at it this often; without one it sleeps until
// the next tick or event, and sees a pad plugged in at the next tick.
constexpr milliseconds PadPollPeriod{8};

// The window's clock is the game's logical clock (platform/timeline.h): a key is stamped with
// the moment it came in, and the clock moves on to each tick and key only once real time has
// come that far. The game therefore sees exactly the sequence that a replay of the recording
// shows it headless. In playback the events come from a script instead, on a playback clock
// that the player can pause and speed up; the keyboard then steers only the playback.
class SdlBackend final : public Timeline {
 public:
  SdlBackend(const WindowOptions& options, TimeOfDay clock, uint64_t endTime)
      : Timeline(clock, endTime), options_(options) {}
  ~SdlBackend() override { Restore(); }

  // Opens the window; on failure says why in error.
  bool Open(std::string* error);
  void Restore() override;

 protected:
  bool Reached(uint64_t t) override { return PlayNs() >= t; }
  void AwaitRealTime(uint64_t t) override;
  void PumpInput() override;
  void Snapped(const TimelineItem& item) override;

 private:
  bool Playback() const { return options_.playback; }
  uint64_t RealNs() const;
  // Real time less the time the window spent minimized or hidden: the clock stands still
  // there, so the game goes on where it stopped.
  uint64_t ShownNs() const;
  void SetAway(bool away);
  // The clock the events follow: shown time in play; in playback shown time scaled by the
  // speed, standing still while paused.
  uint64_t PlayNs() const;
  void SetPlayback(bool paused, uint64_t speed);
  // The title: "jewelwell", in playback with its speed, and for a moment what was saved.
  void UpdateTitle();

  void Handle(const SDL_Event& event);
  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleKeyDown(const SDL_KeyboardEvent& event);
  void HandlePlaybackKey(const SDL_KeyboardEvent& event);
  void Push(BiosKey key);
  void Type(Command command);

  void OpenPads();
  void TakePadInput();
  void AddPad(int deviceIndex);
  void RemovePad(SDL_JoystickID pad);
  void HandlePadButton(SDL_JoystickID pad, std::optional<Command> command, bool down);

  bool PresentPending() const;
  void PresentIfDue();
  Clock::time_point NextWake(Clock::time_point limit) const;
  void Sleep(Clock::time_point until);

  void ReadRefreshRate();
  void ToggleFullscreen();
  std::string ScreenshotName() const;

  WindowOptions options_;
  bool sdlUp_ = false;
  SDL_Window* window_ = nullptr;
  Presenter presenter_;
  KeyTranslator keys_;
  bool fullscreen_ = false;

  Clock::time_point start_;
  // Minimized or hidden: awaySince_ is when the window went; awayNs_ all the time it was away
  // before.
  bool away_ = false;
  uint64_t awaySince_ = 0, awayNs_ = 0;
  std::string title_ = WindowTitle, notice_;
  Clock::time_point noticeUntil_ = {};
  SDL_Rect windowed_ = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, DefaultWindowWidth,
                        DefaultWindowHeight};
  // Playback: PlayNs is playBase_ + (real - realBase_) * speed_ while not paused.
  uint64_t playBase_ = 0, realBase_ = 0, speed_ = 1;
  bool paused_ = false;

  Clock::duration framePeriod_ = nanoseconds(NsPerSecond / FallbackRefreshHz);
  Clock::time_point lastPresent_ = {};
  bool keySincePresent_ = false;
  bool outputStale_ = true;  // the window must be drawn again (shown, exposed, resized)

  struct Pad {
    SDL_GameController* controller;
    StickAsButtons stick;
  };
  bool padsUp_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
};

// What holds a pad's button down, for the timeline's hold-and-repeat.
uint32_t PadHolder(SDL_JoystickID pad, Command command) {
  return static_cast<uint32_t>(pad) * CommandCount + static_cast<uint32_t>(command);
}

bool SdlBackend::Open(std::string* error) {
  // The services catch SIGINT and SIGTERM themselves and end the program at the next wait.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The game draws into the window's own pixels, on X shared memory without an OpenGL
  // texture underneath; SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  // Only drivers that show a window: without a display SDL would fall back to an invisible
  // offscreen one. Wayland is tried only where a session may have one, since its library
  // complains on stderr otherwise. SDL_VIDEODRIVER in the environment still chooses.
  // On Windows there is the one driver, which always has a display.
#ifdef _WIN32
  const bool x11 = false, wayland = false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "windows");
#else
  const bool x11 = std::getenv("DISPLAY") != nullptr;
  const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  std::string drivers = "x11";
  if (wayland || std::getenv("XDG_RUNTIME_DIR") != nullptr) drivers += ",wayland";
  drivers += ",KMSDRM";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif

  // Video only: a joystick subsystem would make the event wait poll every millisecond. A display
  // that is there may refuse a connection for a moment (a busy or resetting X server): try again
  // for about a second before giving up.
  CatchLateWakeups();
  bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  for (int attempt = 1; !up && (x11 || wayland) && attempt < VideoAttempts; ++attempt) {
    SDL_Delay(VideoRetryMs);
    up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!up) {
    std::string why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (x11) {
      why =
          std::string("DISPLAY=") + std::getenv("DISPLAY") + " does not answer: " + SDL_GetError();
    }
    if (wayland) why = SDL_GetError();
    *error = "no display (" + why + "); --replay FILE --headless plays without one";
    return false;
  }
  sdlUp_ = true;

  // No smallest size: a window manager that kept to one would leave SDL with a size the window
  // does not have. The picture fits any size, down to a few pixels.
  if (!options_.aspect) windowed_.h = SquareWindowHeight;
  window_ = SDL_CreateWindow(WindowTitle, windowed_.x, windowed_.y, windowed_.w, windowed_.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    *error = SDL_GetError();
    Restore();
    return false;
  }
  if (options_.fullscreen) ToggleFullscreen();
  UpdateTitle();
  std::string presentError;
  if (!presenter_.Create(window_, options_.aspect, &presentError)) {
    *error = "cannot draw in it: " + presentError;
    Restore();
    return false;
  }
  ReadRefreshRate();
  if (!Playback()) {
    SDL_StartTextInput();
    OpenPads();
  }
  start_ = Clock::now();
  return true;
}

// Gamepads play, but only the game itself: a playback is steered from the keyboard. SDL looks
// at the pads only when the window asks it to (TakePadInput), so the event wait keeps sleeping
// in the display's own wait instead of polling every millisecond. Without the subsystem (no
// joystick support in this SDL) the game still plays from the keyboard.
void SdlBackend::OpenPads() {
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  padsUp_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// Lets SDL look at the pads: plugged in, pulled out, pressed, released; their events join the
// queue.
void SdlBackend::TakePadInput() {
  if (padsUp_) SDL_GameControllerUpdate();
}

void SdlBackend::Restore() {
  if (!sdlUp_) return;
  sdlUp_ = false;
  // No event is queued on the way out, and a wake-up that SDL sent the window while it last
  // waited may still reach the X server after the window is gone (see sdl_x11_end.h).
  SDL_SetEventFilter([](void*, SDL_Event*) { return 0; }, nullptr);
  SDL_StopTextInput();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (padsUp_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  padsUp_ = false;
  presenter_.Destroy();
  ExpectLateWakeupsTo(window_);
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

// --- Waiting -------------------------------------------------------------------------------

uint64_t SdlBackend::RealNs() const {
  const auto elapsed = std::chrono::duration_cast<nanoseconds>(Clock::now() - start_).count();
  return static_cast<uint64_t>(std::max<int64_t>(elapsed, 0));
}

uint64_t SdlBackend::ShownNs() const {
  return (away_ ? awaySince_ : RealNs()) - awayNs_;
}

void SdlBackend::SetAway(bool away) {
  if (away == away_) return;
  if (away) {
    awaySince_ = RealNs();
  } else {
    awayNs_ += RealNs() - awaySince_;
  }
  away_ = away;
}

uint64_t SdlBackend::PlayNs() const {
  if (!Playback()) return ShownNs();
  if (paused_) return playBase_;
  return playBase_ + (ShownNs() - realBase_) * speed_;
}

void SdlBackend::SetPlayback(bool paused, uint64_t speed) {
  playBase_ = PlayNs();
  realBase_ = ShownNs();
  paused_ = paused;
  speed_ = speed;
  UpdateTitle();
}

void SdlBackend::UpdateTitle() {
  std::string title = WindowTitle;
  if (Playback()) {
    title += paused_ ? " (replay, paused)" : " (replay, " + std::to_string(speed_) + "x)";
  }
  if (!notice_.empty() && Clock::now() < noticeUntil_) {
    title += " - " + notice_;
  } else {
    notice_.clear();
  }
  if (title == title_) return;
  title_ = std::move(title);
  SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlBackend::Snapped(const TimelineItem& item) {
  struct stat info;
  if (stat(item.file.c_str(), &info) != 0) return;  // the handler has said why not
  notice_ = "saved " + item.file;
  noticeUntil_ = Clock::now() + NoticeTime;
  UpdateTitle();
}

void SdlBackend::PumpInput() {
  if (!notice_.empty()) UpdateTitle();
  PresentIfDue();
  TakePadInput();
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event);
}

// Shows what the game drew since the last wait, then sleeps until t comes on the clock the
// events follow, or until input or a frame is due.
void SdlBackend::AwaitRealTime(uint64_t t) {
  if (!notice_.empty()) UpdateTitle();
  PresentIfDue();
  // While the window is away nothing falls due: the wait lasts until it is back.
  Clock::time_point until = Clock::time_point::max();
  if (!away_ && !Playback()) {
    until = start_ + nanoseconds(awayNs_ + t);
  } else if (!away_ && !paused_) {
    until = start_ + nanoseconds(awayNs_ + realBase_ + (t - std::min(t, playBase_)) / speed_);
  }
  Sleep(NextWake(until));
}

Clock::time_point SdlBackend::NextWake(Clock::time_point limit) const {
  Clock::time_point wake = limit;
  if (PresentPending() && !away_) wake = std::min(wake, lastPresent_ + framePeriod_);
  if (!pads_.empty()) wake = std::min(wake, Clock::now() + PadPollPeriod);
  if (!notice_.empty()) wake = std::min(wake, noticeUntil_);
  return wake;
}

// One wait for an event, until `until` at the latest. The event the wait returns is handled
// here: SDL 2.26 may miss it at the next poll if it were left in the queue.
void SdlBackend::Sleep(Clock::time_point until) {
  const Clock::time_point now = Clock::now();
  if (until <= now) return;
  const auto ms = std::chrono::ceil<milliseconds>(until - now).count();
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<int64_t>(ms, 1, INT_MAX)))) {
    Handle(event);
  }
  if (padsUp_) {
    TakePadInput();
    while (SDL_PollEvent(&event)) Handle(event);
  }
}

// --- Presenting ----------------------------------------------------------------------------

bool SdlBackend::PresentPending() const {
  return video.FrameChanged || video.PaletteChanged || outputStale_;
}

// Shows a changed frame at once, but not twice within one refresh of the display, unless a key
// came in since: the answer to a key is never held back.
void SdlBackend::PresentIfDue() {
  if (!PresentPending()) return;
  const Clock::time_point now = Clock::now();
  if (now < lastPresent_ + framePeriod_ && !keySincePresent_) return;
  keySincePresent_ = false;
  lastPresent_ = now;
  const bool paletteChanged = video.PaletteChanged;
  video.FrameChanged = video.PaletteChanged = false;
  outputStale_ = false;
  presenter_.Present(video.FrameBuffer, video.Palette, paletteChanged);
}

void SdlBackend::ReadRefreshRate() {
  SDL_DisplayMode mode;
  int hz = FallbackRefreshHz;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    hz = mode.refresh_rate;
  }
  framePeriod_ = nanoseconds(NsPerSecond / static_cast<uint64_t>(hz));
}

// --- Events --------------------------------------------------------------------------------

void SdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      ExitProgram(0);
    case SDL_WINDOWEVENT:
      HandleWindowEvent(event.window);
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      AddPad(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      RemovePad(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      HandlePadButton(event.cbutton.which, PadCommandFor(event.cbutton.button),
                      event.cbutton.state == SDL_PRESSED);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        if (auto found = pads_.find(event.caxis.which); found != pads_.end()) {
          const StickAsButtons::Change change = found->second.stick.OnAxis(event.caxis.value);
          if (change.released) HandlePadButton(event.caxis.which, change.released, false);
          if (change.pressed) HandlePadButton(event.caxis.which, change.pressed, true);
        }
      }
      break;
    case SDL_TEXTINPUT:
      for (const BiosKey key : keys_.OnText(event.text.text)) Push(key);
      break;
    default:
      break;
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      ExitProgram(0);
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      presenter_.OutputChanged();
      ReadRefreshRate();
      outputStale_ = true;
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      SetAway(true);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      SetAway(false);
      outputStale_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      outputStale_ = true;
      break;
    default:
      break;
  }
}

void SdlBackend::HandleKeyDown(const SDL_KeyboardEvent& event) {
  if (Playback()) return HandlePlaybackKey(event);
  const KeyPress press = keys_.OnKeyDown(event.keysym.sym, event.keysym.mod);
  switch (press.action) {
    case KeyAction::Bios:
      // Held keys repeat as the system repeats them.
      if (const auto command = keys_.ArrowCommand(event.keysym.sym, event.keysym.mod);
          options_.arrows && command) {
        Type(*command);
      } else {
        Push(press.key);
      }
      break;
    case KeyAction::ToggleFullscreen:
      if (!event.repeat) ToggleFullscreen();
      break;
    case KeyAction::Screenshot:
      // A snapshot on the game's clock, so that a recording's replay writes the same picture.
      if (!event.repeat) Append({TimelineItem::Snap, ShownNs(), 0, 0, ScreenshotName()});
      break;
    case KeyAction::Break:
      RequestBreak();
      break;
    case KeyAction::Text:
    case KeyAction::None:
      break;
  }
}

// The key comes in when the game's clock reaches the moment it was pressed.
void SdlBackend::Push(BiosKey key) {
  if (!Playback()) Append({TimelineItem::Key, ShownNs(), key.ascii, key.scan});
  keySincePresent_ = true;
}

// The keys of a command, from the program's table.
void SdlBackend::Type(Command command) {
  if (!options_.controls) return;  // no table handed in: the arrows and pads type nothing
  const CommandKeys& typed = (*options_.controls)[static_cast<size_t>(command)];
  for (uint8_t i = 0; i < typed.count; ++i) Push(typed.keys[i]);
}

// --- Gamepads ------------------------------------------------------------------------------

void SdlBackend::AddPad(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;  // gone again already, or not a pad SDL can use
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (!pads_.emplace(id, Pad{controller, {}}).second) SDL_GameControllerClose(controller);
}

void SdlBackend::RemovePad(SDL_JoystickID pad) {
  const auto found = pads_.find(pad);
  if (found == pads_.end()) return;
  SDL_GameControllerClose(found->second.controller);
  pads_.erase(found);
  for (size_t command = 0; command < CommandCount; ++command) {
    Release(PadHolder(pad, static_cast<Command>(command)), ShownNs());
  }
}

// A pressed button types its keys at once; a held direction types them again after a moment,
// then steadily, until it is let go or another button is pressed (the timeline repeats them).
void SdlBackend::HandlePadButton(SDL_JoystickID pad, std::optional<Command> command, bool down) {
  if (!command || !pads_.contains(pad) || !options_.controls) return;
  if (!down) return Release(PadHolder(pad, *command), ShownNs());
  Press((*options_.controls)[static_cast<size_t>(*command)], ShownNs(), PadHolder(pad, *command));
  keySincePresent_ = true;
}

// In playback the keyboard steers the playback only: Space pauses and resumes, F switches
// between real speed and eight times that, Esc stops.
void SdlBackend::HandlePlaybackKey(const SDL_KeyboardEvent& event) {
  const KeyPress press = keys_.OnKeyDown(event.keysym.sym, event.keysym.mod);
  if (press.action == KeyAction::ToggleFullscreen) {
    if (!event.repeat) ToggleFullscreen();
    return;
  }
  if (event.repeat) return;
  switch (event.keysym.sym) {
    case SDLK_SPACE:
      SetPlayback(!paused_, speed_);
      break;
    case SDLK_f:
      SetPlayback(paused_, speed_ == 1 ? FastPlayback : 1);
      break;
    case SDLK_ESCAPE:
      ExitProgram(0);
    default:
      break;
  }
}

// Fullscreen at the desktop's resolution. A window manager gives it; without one the request
// would change nothing but SDL's idea of the size, so the window first covers the display
// itself, and afterwards takes back the place and size it had.
void SdlBackend::ToggleFullscreen() {
  const bool wanted = !fullscreen_;
  if (wanted) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect display;
    if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) == 0) {
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
  }
  if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  if (!wanted) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  fullscreen_ = wanted;
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  presenter_.OutputChanged();
  outputStale_ = true;
}

// jewelwell-YYYYMMDD-HHMMSS.png in the current directory; a second one within the same second
// gets -2, -3, ... rather than replacing the first.
std::string SdlBackend::ScreenshotName() const {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = std::string("jewelwell-") + stamp;
  std::string name = stem + ".png";
  struct stat info;
  for (int n = 2; n <= MaxScreenshotsPerSecond && stat(name.c_str(), &info) == 0; ++n) {
    name = stem + "-" + std::to_string(n) + ".png";
  }
  return name;
}

}  // namespace

std::unique_ptr<Timeline> OpenWindow(const WindowOptions& options, TimeOfDay clock,
                                     uint64_t endTime, std::string* error) {
  auto backend = std::make_unique<SdlBackend>(options, clock, endTime);
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace jw
