#include "replay/replay_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/file_writer.h"
#include "platform/key_table.h"
#include "platform/messages.h"
#include "replay/line_reader.h"

namespace jw {

CarriedFiles carriedFiles;

namespace {

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The text without blanks at either end (a loop: the library's find_first_not_of looks each
// character up in the set with a call of its own).
std::string_view Trim(std::string_view text) {
  size_t first = 0, end = text.size();
  while (first < end && Blank(text[first])) ++first;
  while (end > first && Blank(text[end - 1])) --end;
  return text.substr(first, end - first);
}

template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// HH:MM:SS.CC
bool ParseClock(std::string_view text, TimeOfDay* clock) {
  unsigned h, m, s, c;
  if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
  if (!ParseNumber(text.substr(0, 2), &h) || !ParseNumber(text.substr(3, 2), &m) ||
      !ParseNumber(text.substr(6, 2), &s) || !ParseNumber(text.substr(9, 2), &c)) {
    return false;
  }
  if (h > 23 || m > 59 || s > 59 || c > 99) return false;
  *clock = {static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(s),
            static_cast<uint8_t>(c)};
  return true;
}

// Milliseconds with up to six decimals, as nanoseconds.
bool ParseMilliseconds(std::string_view text, uint64_t* ns) {
  const size_t dot = text.find('.');
  uint64_t whole, fraction = 0;
  if (!ParseNumber(text.substr(0, dot), &whole) || whole >= 10'000'000) return false;
  if (dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 6 || !ParseNumber(digits, &fraction)) return false;
    for (size_t n = digits.size(); n < 6; ++n) fraction *= 10;
  }
  *ns = whole * NsPerMs + fraction;
  return true;
}

std::optional<BiosKey> ParseKey(std::string_view text) {
  if (text.size() == 1 && text[0] >= 32 && text[0] <= 126) {
    return KeyForChar(static_cast<uint8_t>(text[0]));
  }
  const size_t space = text.find(' ');
  if (space != std::string_view::npos) {
    const std::string_view word = text.substr(0, space), number = Trim(text.substr(space + 1));
    unsigned value;
    if (!ParseNumber(number, &value) || value > 255) return std::nullopt;
    if (word == "code") return BiosKey{static_cast<uint8_t>(value), 0};
    if (word == "scan") return BiosKey{0, static_cast<uint8_t>(value)};
    return std::nullopt;
  }
  return KeyByName(text);
}

bool CarriedFileName(std::string_view name) {
  return std::find(carriedFiles.names.begin(), carriedFiles.names.end(), name) !=
         carriedFiles.names.end();
}

// As "TABLE or PICTURE1 .. PICTURE5" says them: the table, then the first and last picture.
std::string CarriedFileNames() {
  const std::vector<std::string>& names = carriedFiles.names;
  if (names.empty()) return "a file of the game's folder";
  std::string text = names.front();
  if (names.size() > 1) text += " or " + names[1];
  if (names.size() > 2) text += " .. " + names.back();
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<ScriptError> CannotRead(int error) {
  return ScriptError{0, std::string("cannot read it: ") + std::strerror(error)};
}

std::string LineTooLong() {
  return "a line longer than " + std::to_string(MaxLineBytes / 1024) + " KB";
}

std::string TooLarge() {
  return "the script is larger than " + std::to_string(MaxScriptBytes >> 20) + " MB";
}

std::string TooLate() {
  return "the script goes on past " + std::to_string(MaxScriptHours) + " hours of virtual time";
}

// What a whole file comes to, once every line is read: empty, never a script at all (its first
// command is no command, or it holds a NUL), or the first malformed line's error.
std::optional<ScriptError> Verdict(int firstCommand, bool empty, bool binary,
                                   std::optional<ScriptError> error) {
  if (firstCommand == 0) {
    return ScriptError{
        0, empty ? "empty: nothing to replay" : "empty: nothing to replay, only comments"};
  }
  if (binary ||
      (error && error->line == firstCommand && error->message.starts_with("unknown command"))) {
    return ScriptError{0, "not a replay script (jewelwell-replay(5) describes them)"};
  }
  return error;
}

// NAME absent | NAME bytes HEX | NAME crc32 HEX SIZE
std::optional<std::string> ParseStartFile(std::string_view text, StartFile* file) {
  std::vector<std::string_view> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2 || !CarriedFileName(words[0])) {
    return "file needs " + CarriedFileNames() + ", then absent, bytes or crc32";
  }
  file->name = std::string(words[0]);
  if (words[1] == "absent" && words.size() == 2) return std::nullopt;
  file->present = true;
  if (words[1] == "bytes" && words.size() <= 3) {
    const std::string_view hex = words.size() == 3 ? words[2] : std::string_view{};
    if (hex.size() % 2 != 0 || hex.size() / 2 > MaxCarriedBytes) return "bad bytes";
    for (size_t n = 0; n < hex.size(); n += 2) {
      const int high = HexDigit(hex[n]), low = HexDigit(hex[n + 1]);
      if (high < 0 || low < 0) return "bytes must be hexadecimal";
      file->bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    file->hasBytes = true;
    file->size = file->bytes.size();
    return std::nullopt;
  }
  if (words[1] == "crc32" && words.size() == 4) {
    const auto [p, ec] =
        std::from_chars(words[2].data(), words[2].data() + words[2].size(), file->crc, 16);
    if (ec != std::errc() || p != words[2].data() + words[2].size() || words[2].size() != 8 ||
        !ParseNumber(words[3], &file->size)) {
      return "crc32 needs eight hexadecimal digits and a size";
    }
    return std::nullopt;
  }
  return "file needs absent, bytes HEX or crc32 HEX SIZE";
}

// A name of the current folder, the same as a C string: no folder, no hidden file, and no
// control character (a NUL would cut the name short when the file is made).
bool PlainPngName(std::string_view name) {
  const bool control = std::any_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 32 || c == 127; });
  return name.size() > 4 && name.substr(name.size() - 4) == ".png" &&
         name.find('/') == std::string_view::npos && name[0] != '.' && !control;
}

// Reads a script line by line, once: the clock and file lines go into its header, the keys and
// snapshots into its packed events, so that only the line being read is held of its text.
class ScriptLines {
 public:
  ScriptLines(ByteSource& in, ReplayScript* script)
      : lines_(in, MaxLineBytes), script_(*script), events_(*script->events) {}
  // The errno of a read that failed; 0 when none did.
  int ReadError() const { return lines_.Error(); }

  // Reads the lines up to the end, or the first malformed one's error.
  std::optional<ScriptError> Read() {
    while (NextLine()) {
      if (ParseRecorded()) continue;
      if (auto error = ParseLine()) return error;
    }
    return limitError_;
  }

  // Logical nanoseconds: where the lines read so far end.
  uint64_t Cursor() const { return cursor_; }
  // Reads the lines left, only to see them all.
  void ReadToEnd() {
    while (NextLine()) {
    }
  }
  // What the lines read so far held: the first that is neither blank nor a comment (0: none),
  // any byte at all, a NUL.
  int FirstCommand() const { return firstCommand_; }
  bool Empty() const { return line_ == 0; }
  bool SawNul() const { return lines_.SawNul(); }
  // The line where the script went past its size or a line past its length, if it did.
  const std::optional<ScriptError>& LimitError() const { return limitError_; }

 private:
  // The next line, unless the script ends or goes past its limits there (LimitError).
  bool NextLine() {
    if (limitError_) return false;
    LineReader::Line line;
    if (!lines_.Next(&line)) return false;
    raw_ = line.text;
    ++line_;
    // The first byte past the limits: of the whole script, or of this line.
    const size_t bytes = raw_.size() + (line.ended ? 1 : 0);
    const size_t tooLargeAt =
        consumed_ + bytes > MaxScriptBytes ? MaxScriptBytes - consumed_ : SIZE_MAX;
    const size_t tooLongAt = line.tooLong ? MaxLineBytes : SIZE_MAX;
    if (tooLargeAt != SIZE_MAX || tooLongAt != SIZE_MAX) {
      limitError_ = ScriptError{line_, tooLargeAt <= tooLongAt ? TooLarge() : LineTooLong()};
      return false;
    }
    consumed_ += bytes;
    if (firstCommand_ == 0) {
      const std::string_view content = Trim(raw_);
      if (!content.empty() && content[0] != '#') firstCommand_ = line_;
    }
    return true;
  }
  std::optional<ScriptError> ParseLine();
  void AddKey(BiosKey key) { events_.Add({ScriptItem::Key, cursor_, key.ascii, key.scan}, tick_); }
  // Moves the cursor on to the tick after ticks more (wait), or by ns (later); the tick it stands
  // on or after follows it, a tick at a time where the move is short, as a later line's is.
  void WaitTicks(uint64_t ticks) {
    tick_ += ticks;
    cursor_ = TickTime(tick_);
    nextTick_ = TickTime(tick_ + 1);
  }
  void MoveOn(uint64_t ns) {
    cursor_ += ns;
    if (cursor_ >= nextTick_ + 4 * TickTime(1)) {
      tick_ = TicksBy(cursor_);
      nextTick_ = TickTime(tick_ + 1);
    }
    while (cursor_ >= nextTick_) nextTick_ = TickTime(++tick_ + 1);
  }
  // The lines a recording is made of, as it writes them ("wait 3", "later 16.778714",
  // "key j"), taken the short way; false for any other line, or one with an error, which the
  // long way then reads, so every line means and reports the same either way.
  bool ParseRecorded();
  // A key line's key; the names a script has used come back without being looked up again.
  std::optional<BiosKey> RecordedKey(std::string_view name);

  // The names of keys seen so far, as they were written.
  struct NamedKey {
    std::string name;
    BiosKey key;
  };
  static constexpr size_t NamesKept = 16;
  std::vector<NamedKey> names_;
  LineReader lines_;
  ReplayScript& script_;
  PackedEvents& events_;
  std::string_view raw_;  // the line being parsed, in the reader's buffer
  int line_ = 0;
  int firstCommand_ = 0;
  size_t consumed_ = 0;  // bytes of the lines read so far
  std::optional<ScriptError> limitError_;
  uint64_t cursor_ = 0;
  // The tick the cursor stands on or after (TicksBy(cursor_)), and the time of the one after.
  uint64_t tick_ = 0;
  uint64_t nextTick_ = TickTime(1);
};

// Whether text begins with word, and what follows the first n bytes of text. These, and the
// number below, use nothing of string_view but its bytes: the page's build, made for size,
// would call each of its members instead of folding it in, for every line.
template <size_t N>
bool Begins(std::string_view text, const char (&word)[N]) {
  return text.size() >= N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}
std::string_view After(std::string_view text, size_t n) {
  return {text.data() + n, text.size() - n};
}

// The digits of text as a number, when text is nothing but up to nine digits.
bool PlainNumber(std::string_view text, uint64_t* value) {
  if (text.size() == 0 || text.size() > 9) return false;
  uint64_t n = 0;
  for (const char* at = text.data(); at != text.data() + text.size(); ++at) {
    if (*at < '0' || *at > '9') return false;
    n = n * 10 + static_cast<uint64_t>(*at - '0');
  }
  *value = n;
  return true;
}

std::optional<BiosKey> ScriptLines::RecordedKey(std::string_view name) {
  if (name.size() == 1) return ParseKey(name);
  for (const NamedKey& known : names_) {
    if (known.name == name) return known.key;
  }
  const std::optional<BiosKey> key = ParseKey(name);
  if (key && names_.size() < NamesKept) names_.push_back({std::string(name), *key});
  return key;
}

bool ScriptLines::ParseRecorded() {
  const std::string_view raw = raw_;
  if (Begins(raw, "wait ")) {
    uint64_t ticks;
    if (!PlainNumber(After(raw, 5), &ticks) || ticks == 0 || ticks > MaxWaitTicks) return false;
    if (TickTime(tick_ + ticks) > MaxScriptNs) return false;
    WaitTicks(ticks);
    return true;
  }
  if (Begins(raw, "later ")) {
    const std::string_view number = After(raw, 6);
    const auto* dot = static_cast<const char*>(std::memchr(number.data(), '.', number.size()));
    const size_t digits = dot != nullptr ? static_cast<size_t>(dot - number.data()) : 0;
    uint64_t whole, fraction;
    if (dot == nullptr || number.size() - digits != 7 ||
        !PlainNumber({number.data(), digits}, &whole) || whole >= 10'000'000 ||
        !PlainNumber({dot + 1, 6}, &fraction)) {
      return false;
    }
    const uint64_t ns = whole * NsPerMs + fraction;
    if (cursor_ + ns > MaxScriptNs) return false;
    MoveOn(ns);
    return true;
  }
  if (Begins(raw, "key ") && raw.size() > 4) {
    const std::string_view name = After(raw, 4);
    const char first = name.data()[0], last = name.data()[name.size() - 1];
    if (first == ' ' || first == '\t' || Blank(last)) return false;
    const std::optional<BiosKey> key = RecordedKey(name);
    if (!key) return false;
    AddKey(*key);
    return true;
  }
  return false;
}

std::optional<ScriptError> ScriptLines::ParseLine() {
  const std::string_view raw = raw_;
  const int line = line_;
  const std::string_view content = Trim(raw);
  if (content.empty() || content[0] == '#') return std::nullopt;
  // The argument keeps its blanks: type takes everything after its single space, trailing
  // blanks too.
  std::string_view rest = raw;
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  const size_t space = rest.find(' ');
  const std::string_view word = Trim(rest.substr(0, space));
  const std::string_view argument =
      space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  auto error = [&](const std::string& message) { return ScriptError{line, Printable(message)}; };
  if (word == "clock") {
    if (!ParseClock(Trim(argument), &script_.clock)) {
      return error("clock needs a time of day as HH:MM:SS.CC");
    }
  } else if (word == "wait") {
    uint64_t ticks;
    if (!ParseNumber(Trim(argument), &ticks) || ticks > MaxWaitTicks) {
      return error("wait needs a number of ticks (0 to 100000000)");
    }
    // wait 0 leaves the moment as it is; counting from the tick before would go back in time.
    if (ticks > 0) {
      WaitTicks(ticks);
      if (cursor_ > MaxScriptNs) return error(TooLate());
    }
  } else if (word == "later") {
    uint64_t ns;
    if (!ParseMilliseconds(Trim(argument), &ns)) {
      return error("later needs milliseconds (up to six decimals, below 10000000)");
    }
    MoveOn(ns);
    if (cursor_ > MaxScriptNs) return error(TooLate());
  } else if (word == "key") {
    const std::optional<BiosKey> key = ParseKey(Trim(argument));
    if (!key) return error("unknown key '" + std::string(argument) + "'");
    AddKey(*key);
  } else if (word == "type") {
    if (argument.empty()) return error("type needs a text");
    const auto printable = [](char c) { return c >= 32 && c <= 126; };
    if (!std::all_of(argument.begin(), argument.end(), printable)) {
      return error("type takes printable characters only");
    }
    for (const char c : argument) AddKey(KeyForChar(static_cast<uint8_t>(c)));
  } else if (word == "snap") {
    const std::string_view name = Trim(argument);
    if (!PlainPngName(name)) return error("snap needs a plain file name ending in .png");
    events_.Add({ScriptItem::Snap, cursor_, 0, 0, std::string(name), line}, tick_);
  } else if (word == "file") {
    StartFile file;
    if (auto message = ParseStartFile(Trim(argument), &file)) return error(*message);
    for (const StartFile& earlier : script_.files) {
      if (earlier.name == file.name) return error(file.name + " is given twice");
    }
    script_.files.push_back(std::move(file));
  } else {
    return error("unknown command '" + std::string(word) + "'");
  }
  return std::nullopt;
}

}  // namespace

std::optional<ScriptError> ParseReplayScript(const std::string& text, ReplayScript* script) {
  *script = ReplayScript{};
  TextSource in(text);
  ScriptLines lines(in, script);
  if (auto error = lines.Read()) return error;
  script->endTime = lines.Cursor();
  return std::nullopt;
}

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
  // Eight bytes at a time: table k holds what a byte does to the sum when k more bytes follow it
  // (table 0: the eight steps a byte takes bit by bit).
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t = {};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[0][n] = c;
    }
    for (size_t k = 1; k < t.size(); ++k) {
      for (uint32_t n = 0; n < 256; ++n) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
    }
    return t;
  }();
  crc = ~crc;
  size_t n = 0;
  for (; n + 8 <= size; n += 8) {
    const uint8_t* b = bytes + n;
    const uint32_t low = crc ^ (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
    crc = tables[7][low & 0xFF] ^ tables[6][(low >> 8) & 0xFF] ^ tables[5][(low >> 16) & 0xFF] ^
          tables[4][low >> 24] ^ tables[3][b[4]] ^ tables[2][b[5]] ^ tables[1][b[6]] ^
          tables[0][b[7]];
  }
  for (; n < size; ++n) crc = (crc >> 8) ^ tables[0][(crc ^ bytes[n]) & 0xFF];
  return ~crc;
}

std::optional<ScriptError> LoadReplayScript(const std::string& path, ReplayScript* script) {
  // A pipe's writer is not waited for at the open; the reads then wait as usual.
  struct stat info;
  const int fd = OpenWithoutWaiting(path, &info);
  if (fd < 0) return CannotRead(errno);
  DescriptorSource in(fd);
  if (S_ISDIR(info.st_mode)) return ScriptError{0, "a folder, not a replay script"};
  // Every line is checked before anything plays.
  *script = ReplayScript{};
  ScriptLines lines(in, script);
  const std::optional<ScriptError> error = lines.Read();
  lines.ReadToEnd();  // a NUL anywhere still tells a file that was never a script
  if (const int why = lines.ReadError()) return CannotRead(why);
  if (lines.LimitError()) return lines.LimitError();  // read no further than the limits
  if (auto verdict = Verdict(lines.FirstCommand(), lines.Empty(), lines.SawNul(), error)) {
    return verdict;
  }
  script->endTime = lines.Cursor();
  script->path = path;
  return std::nullopt;
}

Timeline::EventSource ScriptEvents(const ReplayScript& script) {
  // The events are shared, so that the timeline may outlive the script.
  struct Playing {
    std::shared_ptr<const PackedEvents> events;
    PackedEvents::Reader reader;
  };
  auto playing =
      std::make_shared<Playing>(Playing{script.events, PackedEvents::Reader(*script.events)});
  return [playing](ScriptItem* item) { return playing->reader.Next(item); };
}

std::vector<ScriptItem> ScriptItems(const ReplayScript& script) {
  return script.events->Unpacked();
}

}  // namespace jw
