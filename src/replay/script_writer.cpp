#include "replay/script_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "platform/messages.h"
#include "platform/stream_purge.h"

namespace jw {

namespace {

constexpr int ExitRecordingFailed = 1;

}  // namespace

std::string KeyToken(BiosKey key) {
  if (key.ascii >= 33 && key.ascii <= 126) return std::string(1, static_cast<char>(key.ascii));
  for (const char* name :
       {"space", "enter", "esc",  "backspace", "tab", "up",  "down", "left", "right",
        "home",  "end",   "pgup", "pgdn",      "ins", "del", "f1",   "f2",   "f3",
        "f4",    "f5",    "f6",   "f7",        "f8",  "f9",  "f10",  "f11",  "f12"}) {
    const auto named = KeyByName(name);
    if (named->ascii == key.ascii && (key.ascii != 0 || named->scan == key.scan)) return name;
  }
  if (key.ascii == 0) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      if (LetterScanCode(letter) == key.scan) return std::string("alt-") + letter;
    }
    return "scan " + std::to_string(key.scan);
  }
  return "code " + std::to_string(key.ascii);
}

void ScriptWriter::Line(const std::string& text) {
  if (failed_) return;
  errno = 0;
  if (std::fprintf(out_, "%s\n", text.c_str()) >= 0 && std::fflush(out_) == 0) {
    written_ += text.size() + 1;
    return;
  }
  const int error = errno != 0 ? errno : EIO;
  failed_ = true;
  // What is still buffered is dropped, so nothing comes after at exit, and a line written in
  // part is taken back, so the recording ends on a whole line.
  DropBufferedOutput(out_);
  const int fd = ::fileno(out_);
  struct stat info;
  if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (::ftruncate(fd, static_cast<off_t>(written_)) != 0) {
      // Nothing more can be done; the message below still tells of the failure.
    }
  }
  std::fprintf(stderr, "jewelwell: %s: %s; the recording stops here, what came before is kept\n",
               Printable(name_).c_str(), std::strerror(error));
  FailExitCode(ExitRecordingFailed);
}

void ScriptWriter::Clock(TimeOfDay c) {
  char text[32];
  std::snprintf(text, sizeof text, "clock %02u:%02u:%02u.%02u", c.hours, c.minutes, c.seconds,
                c.hundredths);
  Line(text);
}

// Whole ticks as wait, the rest as later, with the nanoseconds written exactly. A wait longer
// than one line may give is written as several.
void ScriptWriter::MoveTo(uint64_t time) {
  if (time <= cursor_) return;
  for (uint64_t ticks = TicksBy(time) - TicksBy(cursor_); ticks > 0;) {
    const uint64_t step = std::min(ticks, MaxWaitTicks);
    cursor_ = TickTime(TicksBy(cursor_) + step);
    Line("wait " + std::to_string(step));
    ticks -= step;
  }
  if (time > cursor_) {
    const uint64_t ns = time - cursor_;
    char text[48];
    std::snprintf(text, sizeof text, "later %" PRIu64 ".%06" PRIu64, ns / NsPerMs, ns % NsPerMs);
    Line(text);
    cursor_ = time;
  }
}

void ScriptWriter::Item(const TimelineItem& item) {
  MoveTo(item.time);
  if (item.kind == TimelineItem::Snap) {
    Line("snap " + item.file);
  } else {
    Line("key " + KeyToken({item.ascii, item.scan}));
  }
}

void ScriptWriter::End(uint64_t time) {
  MoveTo(time);
  Line("# end");
}

}  // namespace jw
