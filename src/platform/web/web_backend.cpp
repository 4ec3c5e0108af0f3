// The page backend. Everything runs on the page's one thread: the program runs until it waits,
// and a wait gives the thread back to the browser (an ASYNCIFY sleep) until the next tick is due
// or a key comes in, so the page never spins. Keys are stamped with the moment they came in and
// let in when the game's clock reaches that moment, as in the window.
#include "platform/web/web_backend.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/video.h"
#include "platform/web/dom_keys.h"

// --- The page"s side ----------------------------------------------------------------------

// clang-format off
EM_JS(double, jw_page_now_ms, (), { return performance.now(); });

// Sleeps until ms have passed (for ever when ms < 0) or the page wakes the program (a key, the
// page shown again).
EM_ASYNC_JS(void, jw_page_sleep, (double ms), {
  await new Promise((resolve) => {
    let timer = 0;
    const wake = () => {
      clearTimeout(timer);
      Module.jwWake = null;
      resolve();
    };
    if (ms >= 0) timer = setTimeout(wake, ms);
    Module.jwWake = wake;
  });
});

EM_JS(void, jw_page_wake, (), { if (Module.jwWake) Module.jwWake(); });
// Tells a watcher (the benchmark) when the game's own pauses begin and end: keys that come in
// meanwhile are not answered until the pause is over, and then the game drops them.
EM_JS(void, jw_page_mark_delay, (int starts), {
  if (Module.jwOnDelay) Module.jwOnDelay(starts !== 0, performance.now());
});
// What the program asks the player for: the page shows the touch buttons for it.
EM_JS(void, jw_page_asking, (int what), {
  if (Module.jwOnAsk) Module.jwOnAsk(["commands", "text", "answer", "resume"][what]);
});
// The page's touch buttons and name field reach the program through these: a command's button
// pressed or let go by a finger, and a key typed into the name field, each at its event's time.
EM_JS(void, jw_page_listen_controls, (), {
  const withText = (text, use) => {
    const p = allocateUTF8(text);
    try { use(p); } finally { _free(p); }
  };
  Module.jwControl = (name, down, finger, ms) =>
      withText(name, (p) => _jw_web_control(p, down ? 1 : 0, finger, ms));
  Module.jwAllUp = (ms) => _jw_web_all_up(ms);
  Module.jwTypeKey = (key, ms) => withText(key, (p) => _jw_web_type_key(p, ms));
});
// Whether the game's screen has the focus, or nothing else on the page has: a control of the
// page with the focus takes its own keys.
EM_JS(int, jw_page_focus_on_game, (), {
  return !Module.jwFocusOnGame || Module.jwFocusOnGame() ? 1 : 0;
});
// The page's "Arrows move" box.
EM_JS(int, jw_page_arrows_as_letters, (), { return Module.jwArrowsAsLetters ? 1 : 0; });

// The frame as the page shows it: each 6-bit component v as round(v * 255 / 63).
EM_JS(void, jw_page_define_image, (const uint8_t* frame, const uint8_t* palette), {
  Module.jwVideo = {frame, palette};
  Module.jwImage = (frame, palette, image) => {
    const width = 320, height = 200;
    image = image || new ImageData(width, height);
    const lut = new Uint32Array(256);
    for (let i = 0; i < 256; i++) {
      const c = (k) => Math.floor((HEAPU8[palette + 3 * i + k] * 255 + 31) / 63);
      lut[i] = (0xff000000 | (c(2) << 16) | (c(1) << 8) | c(0)) >>> 0;
    }
    const out = new Uint32Array(image.data.buffer);
    for (let p = 0; p < width * height; p++) out[p] = lut[HEAPU8[frame + p]];
    return image;
  };
});

// Shows the frame on the page"s canvas, now or at the next animation frame.
EM_JS(void, jw_page_present, (const uint8_t* frame, const uint8_t* palette, int now), {
  const canvas = Module.canvas || document.getElementById("screen");
  if (!canvas) return;
  const show = () => {
    Module.jwPendingFrame = 0;
    Module.jwPresentImage = Module.jwImage(frame, palette, Module.jwPresentImage);
    canvas.getContext("2d").putImageData(Module.jwPresentImage, 0, 0);
    if (Module.jwShowViews) Module.jwShowViews(canvas);  // the page's views of parts of it
    Module.jwPresents = (Module.jwPresents || 0) + 1;
    Module.jwLastPresentMs = performance.now();
    if (Module.jwOnPresent) Module.jwOnPresent();
  };
  if (now) {
    if (Module.jwPendingFrame) cancelAnimationFrame(Module.jwPendingFrame);
    show();
  } else if (!Module.jwPendingFrame) {
    Module.jwPendingFrame = requestAnimationFrame(show);
  }
});

EM_JS(void, jw_page_hand_frame, (const char* name, const uint8_t* frame, const uint8_t* palette), {
  if (Module.jwOnFrame) Module.jwOnFrame(UTF8ToString(name), Module.jwImage(frame, palette));
});

// Words for a screen reader: a part of the screen (ScreenPart) with its heading and the items
// of its list, and the game as it stands.
EM_JS(void, jw_page_say_shown, (int part, const char* heading, const char* const* items, int count), {
  const list = [];
  for (let k = 0; k < count; k++) list.push(UTF8ToString(HEAPU32[(items >> 2) + k]));
  if (Module.jwSayShown) Module.jwSayShown(part, UTF8ToString(heading), list);
});
EM_JS(void, jw_page_say_standing, (const char* words), {
  if (Module.jwSayStanding) Module.jwSayStanding(UTF8ToString(words));
});

EM_JS(void, jw_page_toggle_fullscreen, (), {
  if (Module.jwToggleFullscreen) Module.jwToggleFullscreen();
});

EM_JS(void, jw_page_say, (const char* line), {
  if (Module.jwSay) Module.jwSay(UTF8ToString(line));
});

// The program's exit is an ExitStatus exception that unwinds its stack. Out of a wake-up that a
// promise resumed it would be an unhandled rejection, which the browser reports as an error
// (Firefox: "uncaught exception: Object"); it ends there instead, as emscripten ends it out of
// any other callback.
EM_JS(void, jw_page_end_wake_ups_quietly, (), {
  Asyncify.handleAsync = (startAsync) => Asyncify.handleSleep((wakeUp) => {
    startAsync().then((value) => {
      try {
        wakeUp(value);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    });
  });
});

// The player's folder kept in the browser's storage (site/storage.js): read in at the start, each
// changed file written out under the lock that every tab of the site shares.
// "" when storage works, else why not.
EM_ASYNC_JS(char*, jw_page_open_folder, (const char* path), {
  const dir = UTF8ToString(path);
  FS.mkdirTree(dir);
  const say = (line) => Module.jwSay && Module.jwSay(line);
  const unsay = (line) => Module.jwUnsay && Module.jwUnsay(line);
  const offer = (line, label, action) => (Module.jwOffer ? Module.jwOffer(line, label, action) : say(line));
  let why = "the page's storage module did not load";
  if (globalThis.JewelwellStorage) {
    Module.jwStorage = new JewelwellStorage.PlayStorage(FS, dir, say, unsay, {offer});
    why = await Module.jwStorage.open();
  }
  if (Module.jwFolderOpen) Module.jwFolderOpen();
  return allocateUTF8(why);
});

// Writes out what changed; "" when the named file was kept, else why not.
EM_ASYNC_JS(char*, jw_page_sync_folder, (const char* file), {
  const storage = Module.jwStorage;
  const failures = storage ? await storage.push() : new Map();
  return allocateUTF8(failures.get(UTF8ToString(file)) || "");
});

// 1 once the lock is had, 0 when seconds passed first (another tab holds it).
EM_ASYNC_JS(int, jw_page_lock_folder, (double seconds), {
  if (!Module.jwStorage) return 1;
  const waiting = "Another tab is writing the high scores; still waiting to add this game's score.";
  return (await Module.jwStorage.lock("game", seconds, waiting)) ? 1 : 0;
});

EM_JS(void, jw_page_leave_out, (const char* path), {
  if (Module.jwStorage) Module.jwStorage.leaveOut(UTF8ToString(path));
});

EM_JS(void, jw_page_unlock_folder, (), {
  if (Module.jwStorage) Module.jwStorage.unlock('game');
});

// Why the stored entry at path was left out of the folder while it holds bytes; "" otherwise.
EM_JS(char*, jw_page_held_aside, (const char* path), {
  return allocateUTF8(Module.jwStorage ? Module.jwStorage.heldAside(UTF8ToString(path)) : "");
});

EM_JS(void, jw_page_offer_aside, (const char* path, const char* why), {
  if (Module.jwStorage) Module.jwStorage.offerAside(UTF8ToString(path), UTF8ToString(why));
});
// clang-format on

namespace jw {

namespace {

constexpr uint64_t NsPerMsD = NsPerMs;
constexpr int MaxScreenshotsPerSecond = 99;
const char* const EventTarget = EMSCRIPTEN_EVENT_TARGET_DOCUMENT;

class PageBackend final : public Timeline {
 public:
  PageBackend(TimeOfDay clock, const Controls& controls)
      : Timeline(clock, NoEnd), controls_(controls), startMs_(jw_page_now_ms()) {}
  ~PageBackend() override { Restore(); }

  void Restore() override;
  void Ask(Asking what) override;
  void Say(ScreenPart part, std::string_view heading,
           const std::vector<std::string>& items) override;
  void Stand(std::string_view words) override { jw_page_say_standing(std::string(words).c_str()); }
  bool HearsWords() const override { return true; }
  // A touch button's command, pressed or let go by a finger at the page's time ms.
  void HandleControl(Command command, bool down, int finger, double ms);
  // No finger is left on the page at its time ms: every held button is let go.
  void HandleAllUp(double ms);
  // A key typed into the page's name field, by its DOM key name.
  void HandleTypedKey(const char* key, double ms);
  void Run(void (*entry)()) override {
    Open();
    entry();
  }

 protected:
  // While the page is hidden its clock stands still, but still comes to input that reaches the
  // page meanwhile (a nanosecond past the last moment the program saw).
  bool Reached(uint64_t t) override {
    return RealNs() >= t || (hiddenSince_ >= 0 && t <= LastEventTime());
  }
  void AwaitRealTime(uint64_t t) override;
  void PumpInput() override { PresentIfDue(); }

 public:
  void Delay(uint32_t ms) override {
    jw_page_mark_delay(1);
    Timeline::Delay(ms);
    jw_page_mark_delay(0);
  }

 private:
  // The page's clock: real time since the start, standing still while the page is hidden.
  uint64_t ClockNsAt(double pageMs) const;
  uint64_t RealNs() const { return ClockNsAt(jw_page_now_ms()); }

  void Open();
  static EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self);
  bool HandleKeyDown(const EmscriptenKeyboardEvent& event);
  void HandleVisibility(bool hidden);
  void TypePause(double ms);

  void PresentIfDue();
  std::string ScreenshotName();

  const Controls& controls_;
  double startMs_;
  double hiddenMs_ = 0;      // the time the page spent hidden
  double hiddenSince_ = -1;  // while hidden: when it was hidden
  bool keySincePresent_ = false;
  bool open_ = false;
  Asking asking_ = Asking::Commands;
  // The page was hidden during play and the game has not paused since: the Pause key it was
  // given at pauseAt_ may have been thrown away with the keys of a landing, so the next stick
  // gets another once that moment has passed.
  bool pauseOwed_ = false;
  uint64_t pauseAt_ = 0;
  std::string lastStamp_;
  int sameStamp_ = 0;
};

PageBackend* openPage = nullptr;  // the one whose buttons the page presses

void PageBackend::Open() {
  jw_page_define_image(video.FrameBuffer, &video.Palette[0][0]);
  openPage = this;
  jw_page_listen_controls();
  emscripten_set_keydown_callback(EventTarget, this, true, OnKeyDown);
  emscripten_set_visibilitychange_callback(this, true, OnVisibility);
  EmscriptenVisibilityChangeEvent state;
  if (emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.hidden) {
    HandleVisibility(true);
  }
  open_ = true;
}

void PageBackend::Restore() {
  if (!open_) return;
  open_ = false;
  openPage = nullptr;
  PresentIfDue();
  emscripten_set_keydown_callback(EventTarget, nullptr, true, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, true, nullptr);
}

uint64_t PageBackend::ClockNsAt(double pageMs) const {
  if (hiddenSince_ >= 0) pageMs = std::min(pageMs, hiddenSince_);
  const double ms = pageMs - startMs_ - hiddenMs_;
  return ms <= 0 ? 0 : static_cast<uint64_t>(ms * NsPerMsD);
}

// Shows what the game drew since the last wait, then gives the page back to the browser until t
// has come on the page's clock or a key or the page's showing again wakes the program.
void PageBackend::AwaitRealTime(uint64_t t) {
  PresentIfDue();
  if (hiddenSince_ >= 0) return jw_page_sleep(-1);
  const uint64_t now = RealNs();
  const double ms = t > now ? std::ceil(static_cast<double>(t - now) / NsPerMsD) : 0;
  jw_page_sleep(ms);
}

// A changed frame goes to the canvas at the next animation frame, or at once when a key came in
// since the last: the answer to a key is never held back.
void PageBackend::PresentIfDue() {
  if (!video.FrameChanged && !video.PaletteChanged) return;
  video.FrameChanged = video.PaletteChanged = false;
  jw_page_present(video.FrameBuffer, &video.Palette[0][0], keySincePresent_ ? 1 : 0);
  keySincePresent_ = false;
}

void PageBackend::Say(ScreenPart part, std::string_view heading,
                      const std::vector<std::string>& items) {
  std::vector<const char*> texts;
  for (const std::string& item : items) texts.push_back(item.c_str());
  jw_page_say_shown(static_cast<int>(part), std::string(heading).c_str(), texts.data(),
                    static_cast<int>(texts.size()));
}

EM_BOOL PageBackend::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
  return static_cast<PageBackend*>(self)->HandleKeyDown(*event) ? EM_TRUE : EM_FALSE;
}

EM_BOOL PageBackend::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
  static_cast<PageBackend*>(self)->HandleVisibility(event->hidden);
  return EM_FALSE;
}

// True when the page must not act on the key itself (scroll, activate a button, open a menu):
// the keys the game sees and the page's own keys. The browser's own combinations (Ctrl, and the
// function keys that reload or open its tools) still reach it. Tab and Shift+Tab move the focus
// between the page's controls, never into the game, and a control with the focus (a button
// pressed by Enter or Space) keeps its keys: the game's keys reach it while its screen has the
// focus.
bool PageBackend::HandleKeyDown(const EmscriptenKeyboardEvent& event) {
  if (std::string_view(event.key) == "Tab" || !jw_page_focus_on_game()) return false;
  const DomKeyEvent dom = {event.key,          event.code,        event.shiftKey != 0,
                           event.ctrlKey != 0, event.altKey != 0, event.metaKey != 0};
  std::vector<BiosKey> codes;
  const KeyPress press =
      TranslateDomKey(dom, &codes, jw_page_arrows_as_letters() != 0 ? &controls_ : nullptr);
  const uint64_t at = ClockNsAt(event.timestamp);
  for (const BiosKey key : codes) Append({TimelineItem::Key, at, key.ascii, key.scan});
  switch (press.action) {
    case KeyAction::ToggleFullscreen:
      if (!event.repeat) jw_page_toggle_fullscreen();
      return true;
    case KeyAction::Screenshot:
      // A snapshot on the game's clock, so that a recording's replay gives the same picture.
      if (!event.repeat) Append({TimelineItem::Snap, at, 0, 0, ScreenshotName()});
      jw_page_wake();
      return true;
    case KeyAction::Break:
      RequestBreak();
      jw_page_wake();
      return true;
    default:
      break;
  }
  if (codes.empty()) return false;
  keySincePresent_ = true;
  jw_page_wake();
  const std::string_view name = dom.key;
  const bool browserKey = dom.ctrl || (name.size() >= 2 && name[0] == 'F');
  return !browserKey;
}

// Each finger holds its own button; a held one repeats on the game's clock (Timeline::Press).
void PageBackend::HandleControl(Command command, bool down, int finger, double ms) {
  const uint32_t holder =
      static_cast<uint32_t>(finger) * CommandCount + static_cast<uint32_t>(command);
  if (down) {
    Press(controls_[static_cast<size_t>(command)], ClockNsAt(ms), holder);
    keySincePresent_ = true;
  } else {
    Release(holder, ClockNsAt(ms));
  }
  jw_page_wake();
}

void PageBackend::HandleAllUp(double ms) {
  ReleaseAll(ClockNsAt(ms));
  jw_page_wake();
}

void PageBackend::Ask(Asking what) {
  asking_ = what;
  if (what != Asking::Commands) pauseOwed_ = false;
  if (what == Asking::Commands && pauseOwed_ && NowNs() >= pauseAt_) TypePause(jw_page_now_ms());
  jw_page_asking(static_cast<int>(what));
}

// The Pause key, as its button types it.
void PageBackend::TypePause(double ms) {
  const CommandKeys& keys = controls_[static_cast<size_t>(Command::Pause)];
  for (uint8_t i = 0; i < keys.count; ++i) {
    Append({TimelineItem::Key, ClockNsAt(ms), keys.keys[i].ascii, keys.keys[i].scan});
  }
  pauseAt_ = LastEventTime();
  keySincePresent_ = true;
}

void PageBackend::HandleTypedKey(const char* key, double ms) {
  std::vector<BiosKey> codes;
  TranslateDomKey({key, ""}, &codes);
  for (const BiosKey code : codes)
    Append({TimelineItem::Key, ClockNsAt(ms), code.ascii, code.scan});
  keySincePresent_ = true;
  jw_page_wake();
}

// Hidden during play (another tab, the phone locked, a call), the game pauses as its Pause key
// pauses it, and stays paused when the page shows again; every held button is let go.
void PageBackend::HandleVisibility(bool hidden) {
  const double now = jw_page_now_ms();
  if (hidden && hiddenSince_ < 0) {
    hiddenSince_ = now;
    ReleaseAll(ClockNsAt(now));
    if (asking_ == Asking::Commands && !pauseOwed_) {
      TypePause(now);
      pauseOwed_ = true;
    }
  }
  if (!hidden && hiddenSince_ >= 0) {
    hiddenMs_ += now - hiddenSince_;
    hiddenSince_ = -1;
    video.FrameChanged = true;  // the canvas shows the frame again at once
  }
  jw_page_wake();
}

// jewelwell-YYYYMMDD-HHMMSS.png, and -2, -3, ... for more within the same second.
std::string PageBackend::ScreenshotName() {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  sameStamp_ = stamp == lastStamp_ ? std::min(sameStamp_ + 1, MaxScreenshotsPerSecond) : 1;
  lastStamp_ = stamp;
  const std::string stem = std::string("jewelwell-") + stamp;
  return sameStamp_ == 1 ? stem + ".png" : stem + "-" + std::to_string(sameStamp_) + ".png";
}

}  // namespace

std::unique_ptr<Timeline> OpenPage(TimeOfDay clock, const Controls& controls) {
  return std::make_unique<PageBackend>(clock, controls);
}

bool OpenPlayFolder(const std::string& path, std::string* why) {
  char* answer = jw_page_open_folder(path.c_str());
  *why = answer ? answer : "no answer";
  std::free(answer);
  return why->empty();
}

bool SyncPlayFolder(const std::string& file, std::string* why) {
  char* answer = jw_page_sync_folder(file.c_str());
  *why = answer ? answer : "";
  std::free(answer);
  return why->empty();
}

bool TakePlayFolderLock(double seconds, int* error) {
  *error = 0;
  return jw_page_lock_folder(seconds) != 0;
}

void ReleasePlayFolderLock() {
  jw_page_unlock_folder();
}

std::string HeldAsideInStorage(const std::string& path) {
  char* answer = jw_page_held_aside(path.c_str());
  std::string why = answer ? answer : "";
  std::free(answer);
  return why;
}

void OfferToSetAside(const std::string& path, const std::string& why) {
  jw_page_offer_aside(path.c_str(), why.c_str());
}

void EndWakeUpsQuietly() {
  jw_page_end_wake_ups_quietly();
}

void LeaveOutOfStorage(const std::string& path) {
  jw_page_leave_out(path.c_str());
}

void HandFrameToPage(const TimelineItem& item) {
  jw_page_define_image(video.FrameBuffer, &video.Palette[0][0]);
  jw_page_hand_frame(item.file.c_str(), video.FrameBuffer, &video.Palette[0][0]);
}

void SayOnPage(const std::string& line) {
  jw_page_say(line.c_str());
}

}  // namespace jw

extern "C" EMSCRIPTEN_KEEPALIVE void jw_web_control(const char* name, int down, int finger,
                                                    double ms) {
  const auto command = jw::CommandFromPage(name);
  if (command && jw::openPage) jw::openPage->HandleControl(*command, down != 0, finger, ms);
}

extern "C" EMSCRIPTEN_KEEPALIVE void jw_web_all_up(double ms) {
  if (jw::openPage) jw::openPage->HandleAllUp(ms);
}

extern "C" EMSCRIPTEN_KEEPALIVE void jw_web_type_key(const char* key, double ms) {
  if (jw::openPage) jw::openPage->HandleTypedKey(key, ms);
}
