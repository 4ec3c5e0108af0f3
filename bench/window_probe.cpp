// jewelwell_window_probe: times a program from outside, as a player sees it. Windows are read
// through the X server (one pixel at a time, XGetImage), keys go in through XTEST to the focused
// window, as xdotool sends them, and CPU times come from /proc/PID/stat.
//
//   jewelwell_window_probe startup --runs N [--point X,Y] -- COMMAND...
//       start-up to the first frame on screen: the pixel at (X, Y) of the 320x200 frame (the
//       window's centre without --point) leaves black; then SIGTERM; peak resident memory
//   jewelwell_window_probe session [--xvfb-pid PID] [--keys N] [--dump FILE] -- COMMAND...
//       the game: idle CPU in the command loop, in the pause screen and at the again prompt;
//       key-to-screen latency over N presses of P; peak resident memory
//   jewelwell_window_probe headless --runs N [--beside PROGRAM] -- COMMAND...
//       wall time and peak resident memory of a program without a window; with --beside, also
//       the wall time of PROGRAM (run without arguments), run in turn with each run of COMMAND,
//       so that both see the machine as it is at that moment
//
// Prints key=value lines; bench/run makes the table.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Ns = int64_t;
constexpr Ns NsPerMs = 1'000'000;
constexpr Ns NsPerSecond = 1'000'000'000;

constexpr int FrameWidth = 320, FrameHeight = 200;
constexpr int ShapeWidth = 4, ShapeHeight = 3;  // the game's default picture shape

// Points of the 320x200 frame that the probe watches.
struct FramePoint {
  int x, y;
};
constexpr FramePoint ControlsPanel = {300, 20};   // panel background, beside the short lines
constexpr FramePoint PauseBoxInside = {116, 91};  // in the pause box, over well column 1

constexpr Ns WindowTimeout = 10 * NsPerSecond;
constexpr Ns ChangeTimeout = 2 * NsPerSecond;
constexpr Ns IdleSpan = 10 * NsPerSecond;
constexpr Ns SettleTime = 1 * NsPerSecond;
constexpr Ns KeyLostAfter = 1 * NsPerSecond;
constexpr int KeyGapMs = 50;  // 50..74 ms between presses: over two refreshes, off the tick's phase

Ns Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepNs(Ns ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "jewelwell_window_probe: %s\n", message.c_str());
  std::exit(1);
}

// --- Processes -----------------------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "jewelwell_window_probe: cannot run %s\n", argv[0]);
    _exit(127);
  }
  return pid;
}

struct Ended {
  int status;
  long maxRssKb;
};

// Waits up to timeout for pid; nothing when it is still running.
std::optional<Ended> WaitEnd(pid_t pid, Ns timeout) {
  const Ns deadline = Now() + timeout;
  for (;;) {
    int status = 0;
    rusage usage = {};
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return Ended{status, usage.ru_maxrss};
    if (done < 0) Fail("lost the child process");
    if (Now() >= deadline) return std::nullopt;
    SleepNs(NsPerMs);
  }
}

Ended Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (auto ended = WaitEnd(pid, 5 * NsPerSecond)) return *ended;
  kill(pid, SIGKILL);
  return *WaitEnd(pid, 5 * NsPerSecond);
}

bool Running(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == 0;
}

// utime + stime of a process (all its threads), in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) Fail("cannot read /proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int n = 3; fields >> field; ++n) {  // fields count from 1; the state is field 3
    if (n == 14) utime = std::stoll(field);
    if (n == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which the given share of the values lies (nearest rank).
double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t rank = static_cast<size_t>(share * static_cast<double>(values.size()) + 0.999999);
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// --- The X side ----------------------------------------------------------------------------

bool xError = false;
int NoteXError(Display*, XErrorEvent*) {
  xError = true;
  return 0;
}

class X {
 public:
  X() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) Fail("cannot open the display (is DISPLAY set?)");
    XSetErrorHandler(NoteXError);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
  }
  ~X() { XCloseDisplay(display_); }
  Display* display() const { return display_; }

  // The viewable top-level window of process pid.
  Window FindWindow(pid_t pid, Ns timeout) {
    const Ns deadline = Now() + timeout;
    for (;;) {
      if (const Window w = WindowOf(pid)) return w;
      if (!Running(pid)) Fail("the program ended before its window showed");
      if (Now() >= deadline) Fail("no window showed within 10 s");
      SleepNs(NsPerMs);
    }
  }

  // The window pixel that shows frame point p, with the picture laid out in its 4:3 shape.
  FramePoint WindowPoint(Window w, FramePoint p) {
    XWindowAttributes a = {};
    XGetWindowAttributes(display_, w, &a);
    int width = a.width, height = a.height;
    if (int64_t{a.width} * ShapeHeight >= int64_t{a.height} * ShapeWidth) {
      width = (a.height * ShapeWidth + ShapeHeight / 2) / ShapeHeight;
    } else {
      height = (a.width * ShapeHeight + ShapeWidth / 2) / ShapeWidth;
    }
    const int left = (a.width - width) / 2, top = (a.height - height) / 2;
    return {left + (2 * p.x + 1) * width / (2 * FrameWidth),
            top + (2 * p.y + 1) * height / (2 * FrameHeight)};
  }

  FramePoint Centre(Window w) {
    XWindowAttributes a = {};
    XGetWindowAttributes(display_, w, &a);
    return {a.width / 2, a.height / 2};
  }

  // The pixel's value, or -1 when the window cannot be read.
  long Pixel(Window w, FramePoint at) {
    xError = false;
    XImage* image = XGetImage(display_, w, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr || xError) {
      if (image) XDestroyImage(image);
      return -1;
    }
    const long value = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return value;
  }

  // Waits until the pixel differs from `from`; its new value, or nothing on timeout.
  std::optional<long> AwaitChange(Window w, FramePoint at, long from, Ns timeout) {
    const Ns deadline = Now() + timeout;
    for (;;) {
      const long value = Pixel(w, at);
      if (value != from && value >= 0) return value;
      if (Now() >= deadline) return std::nullopt;
    }
  }

 private:
  Window WindowOf(pid_t pid) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      return 0;
    }
    for (unsigned n = 0; n < count && found == 0; ++n) {
      if (PidOf(children[n]) != pid) continue;
      XWindowAttributes a = {};
      if (XGetWindowAttributes(display_, children[n], &a) && a.map_state == IsViewable) {
        found = children[n];
      }
    }
    if (children) XFree(children);
    return found;
  }

  long PidOf(Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && items == 1 && format == 32) {
      pid = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return pid;
  }

  Display* display_;
  Atom pidAtom_;
};

// Keys for the untimed steps go through the xdotool command. Timed presses are the same XTEST
// request that xdotool sends without --window, sent from here so that the moment each key
// leaves is known to the microsecond (the command's start-up and its look-ups would blur it).
void RunXdotool(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  const Ended ended = *WaitEnd(Spawn(command), 30 * NsPerSecond);
  if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) Fail("xdotool failed");
}

class KeySender {
 public:
  KeySender(Display* d, KeySym key) : display_(d), code_(XKeysymToKeycode(d, key)) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) Fail("the server has no XTEST");
    if (code_ == 0) Fail("the key has no key code");
  }
  void Down() { Send(True); }
  void Up() { Send(False); }

 private:
  void Send(Bool press) {
    XTestFakeKeyEvent(display_, code_, press, CurrentTime);
    XFlush(display_);
  }
  Display* display_;
  KeyCode code_;
};

// --- Modes ---------------------------------------------------------------------------------

struct Options {
  std::string mode;
  int runs = 5;
  int keys = 200;
  pid_t xvfbPid = 0;
  std::optional<FramePoint> point;
  std::string dump;    // session: each key's latency, one a line
  std::string beside;  // headless: the program timed in turn with the command
  std::vector<std::string> command;
};

Options Parse(int argc, char** argv) {
  Options o;
  if (argc < 2) Fail("usage: jewelwell_window_probe startup|session|headless [options] -- CMD");
  o.mode = argv[1];
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) Fail(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--runs") {
      o.runs = std::stoi(value);
    } else if (arg == "--keys") {
      o.keys = std::stoi(value);
    } else if (arg == "--xvfb-pid") {
      o.xvfbPid = std::stoi(value);
    } else if (arg == "--dump") {
      o.dump = value;
    } else if (arg == "--beside") {
      o.beside = value;
    } else if (arg == "--point") {
      FramePoint p;
      if (std::sscanf(value.c_str(), "%d,%d", &p.x, &p.y) != 2) Fail("--point needs X,Y");
      o.point = p;
    } else {
      Fail("unknown option " + arg);
    }
  }
  for (++i; i < argc; ++i) o.command.push_back(argv[i]);
  if (o.command.empty()) Fail("no command after --");
  return o;
}

void Print(const char* key, double value) {
  std::printf("%s=%.6g\n", key, value);
}

int StartUp(const Options& o) {
  X x;
  std::vector<double> windowMs, frameMs;
  long maxRss = 0;
  for (int run = 0; run < o.runs; ++run) {
    const Ns start = Now();
    const pid_t pid = Spawn(o.command);
    const Window w = x.FindWindow(pid, WindowTimeout);
    windowMs.push_back(static_cast<double>(Now() - start) / NsPerMs);
    const FramePoint at = o.point ? x.WindowPoint(w, *o.point) : x.Centre(w);
    if (!x.AwaitChange(w, at, 0, WindowTimeout)) Fail("the window stayed black");
    frameMs.push_back(static_cast<double>(Now() - start) / NsPerMs);
    maxRss = std::max(maxRss, Stop(pid).maxRssKb);
  }
  Print("runs", o.runs);
  Print("window_ms", Median(windowMs));
  Print("first_frame_ms", Median(frameMs));
  Print("first_frame_max_ms", *std::max_element(frameMs.begin(), frameMs.end()));
  Print("max_rss_kb", static_cast<double>(maxRss));
  return 0;
}

// One run of command to its end: its wall time in ms, and its peak resident memory.
double TimeRun(const std::vector<std::string>& command, long* maxRss) {
  const Ns start = Now();
  const std::optional<Ended> ended = WaitEnd(Spawn(command), 600 * NsPerSecond);
  if (!ended) Fail("the program ran for ten minutes");
  const double ms = static_cast<double>(Now() - start) / NsPerMs;
  if (!WIFEXITED(ended->status) || WEXITSTATUS(ended->status) != 0) Fail("the program failed");
  *maxRss = std::max(*maxRss, ended->maxRssKb);
  return ms;
}

int Headless(const Options& o) {
  std::vector<double> wallMs, besideMs;
  long maxRss = 0, besideRss = 0;
  for (int run = 0; run < o.runs; ++run) {
    wallMs.push_back(TimeRun(o.command, &maxRss));
    if (!o.beside.empty()) besideMs.push_back(TimeRun({o.beside}, &besideRss));
  }
  Print("runs", o.runs);
  Print("wall_ms", Median(wallMs));
  Print("wall_min_ms", *std::min_element(wallMs.begin(), wallMs.end()));
  Print("max_rss_kb", static_cast<double>(maxRss));
  if (!besideMs.empty()) Print("beside_wall_ms", Median(besideMs));
  return 0;
}

// The CPU share of the game (and of the X server) over IdleSpan, in % of one core.
void MeasureIdle(const char* name, pid_t game, pid_t xvfb) {
  const double game0 = CpuSeconds(game), x0 = xvfb ? CpuSeconds(xvfb) : 0;
  const Ns start = Now();
  SleepNs(IdleSpan);
  const double wall = static_cast<double>(Now() - start) / NsPerSecond;
  const double game1 = CpuSeconds(game), x1 = xvfb ? CpuSeconds(xvfb) : 0;
  Print((std::string("idle_") + name + "_pct").c_str(), 100 * (game1 - game0) / wall);
  if (xvfb) Print((std::string("idle_") + name + "_xvfb_pct").c_str(), 100 * (x1 - x0) / wall);
}

struct Latencies {
  std::vector<double> ms;
  int sent = 0, lost = 0;
  double pollUs = 0;  // the probe's own resolution: one pixel read
};

// Presses P until `keys` presses have shown, at spaced moments off the tick's phase, each after the
// one before has shown or been lost (a key typed while the game resolves a landing is dropped, as
// on the PC); for each, the time from sending the press to the change on screen. last: the pixel's
// value before the first press; left as it ends.
Latencies MeasureLatency(X& x, Window w, FramePoint at, int keys, long* last) {
  Latencies result;
  KeySender p(x.display(), XK_p);
  std::mt19937 random(1);
  Ns pollTime = 0;
  long polls = 0;
  // Keys lost in a landing do not count: presses go on until `keys` have shown, within bounds.
  const int maxSent = keys + keys / 4;
  for (result.sent = 0; static_cast<int>(result.ms.size()) < keys && result.sent < maxSent;
       ++result.sent) {
    // The gap runs from the last key's outcome, so that a lost key never makes the next ones
    // come close together.
    SleepNs((KeyGapMs + static_cast<Ns>(random() % (KeyGapMs / 2))) * NsPerMs);
    const long before = *last;
    const Ns pressed = Now();
    p.Down();
    p.Up();  // at once, as xdotool does: a key held on would repeat after 660 ms
    for (;;) {
      const Ns t0 = Now();
      const long value = x.Pixel(w, at);
      const Ns t1 = Now();
      pollTime += t1 - t0;
      ++polls;
      if (value >= 0 && value != before) {
        result.ms.push_back(static_cast<double>(t1 - pressed) / NsPerMs);
        *last = value;
        break;
      }
      if (t1 - pressed > KeyLostAfter) {
        ++result.lost;
        break;
      }
    }
  }
  if (polls) result.pollUs = static_cast<double>(pollTime) / static_cast<double>(polls) / 1000;
  return result;
}

int Session(const Options& o) {
  X x;
  const pid_t game = Spawn(o.command);
  const Window w = x.FindWindow(game, WindowTimeout);
  const FramePoint panel = x.WindowPoint(w, ControlsPanel);
  if (!x.AwaitChange(w, panel, 0, WindowTimeout)) Fail("the window stayed black");
  SleepNs(SettleTime);
  char window[32];
  std::snprintf(window, sizeof window, "%lu", static_cast<unsigned long>(w));
  RunXdotool({"windowfocus", "--sync", window});

  MeasureIdle("command_loop", game, o.xvfbPid);

  const FramePoint box = x.WindowPoint(w, PauseBoxInside);
  const long playing = x.Pixel(w, box);
  RunXdotool({"key", "p"});
  std::optional<long> paused = x.AwaitChange(w, box, playing, ChangeTimeout);
  if (!paused) Fail("P showed no pause screen");
  SleepNs(SettleTime);
  MeasureIdle("pause", game, o.xvfbPid);

  long last = *paused;
  const Latencies latency = MeasureLatency(x, w, box, o.keys, &last);
  Print("keys_sent", latency.sent);
  Print("keys_measured", static_cast<double>(latency.ms.size()));
  Print("keys_lost", latency.lost);
  Print("latency_median_ms", Median(latency.ms));
  Print("latency_p99_ms", Percentile(latency.ms, 0.99));
  Print("latency_max_ms",
        latency.ms.empty() ? 0 : *std::max_element(latency.ms.begin(), latency.ms.end()));
  Print("latency_min_ms",
        latency.ms.empty() ? 0 : *std::min_element(latency.ms.begin(), latency.ms.end()));
  Print("pixel_read_us", latency.pollUs);
  if (!o.dump.empty()) {
    std::ofstream out(o.dump);
    for (const double ms : latency.ms) out << ms << "\n";
  }

  // Out of the pause, end the game (Enter passes a name dialog, should a run have scored), and
  // wait at the again prompt.
  if (last == *paused) {
    RunXdotool({"key", "p"});
    if (!x.AwaitChange(w, box, last, ChangeTimeout)) Fail("P did not end the pause");
  }
  SleepNs(SettleTime / 2);
  RunXdotool({"key", "Escape"});
  SleepNs(SettleTime / 2);
  RunXdotool({"key", "Return"});
  SleepNs(SettleTime);
  MeasureIdle("again_prompt", game, o.xvfbPid);

  RunXdotool({"key", "e"});
  std::optional<Ended> ended = WaitEnd(game, 5 * NsPerSecond);
  if (!ended) {
    std::fprintf(stderr, "jewelwell_window_probe: E at the prompt did not end the game\n");
    ended = Stop(game);
  }
  Print("game_exit", WIFEXITED(ended->status) ? WEXITSTATUS(ended->status) : -1);
  Print("max_rss_kb", static_cast<double>(ended->maxRssKb));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  if (o.mode == "startup") return StartUp(o);
  if (o.mode == "session") return Session(o);
  if (o.mode == "headless") return Headless(o);
  Fail("unknown mode " + o.mode);
}
