#include "platform/replay/replay_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <sstream>

#include "platform/file_writer.h"
#include "platform/key_table.h"

namespace jw {

namespace {

// The result is a view into the caller's text and lives no longer than that. The carriage return
// counts as blank so that lines ending in CR LF parse like the others.
std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The number must fill the whole text: "12x", " 12" and "+12" fail, as does a value too large for
// Number. On failure value may already have been changed ("12x" leaves 12), so callers use it only
// after true.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// HH:MM:SS.CC
bool ParseClock(std::string_view text, TimeOfDay* clock) {
  unsigned h, m, s, c;
  // The length is checked first, so the fixed positions below exist. ParseNumber needs every
  // character of its two to be a digit, so 9:05:30.25 fails and 09:05:30.25 passes.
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
  // Without a dot, substr(0, npos) is the whole text. The bound keeps the multiplication by
  // NsPerMs far from overflow.
  if (!ParseNumber(text.substr(0, dot), &whole) || whole >= 10'000'000) return false;
  if (dot != std::string_view::npos) {
    const std::string_view digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 6 || !ParseNumber(digits, &fraction)) return false;
    // Pads the decimals to six digits, which makes them nanoseconds: "12.5" has fraction 5,
    // multiplied by ten five times to 500000, for 12500000 ns in all.
    for (size_t n = digits.size(); n < 6; ++n) fraction *= 10;
  }
  *ns = whole * NsPerMs + fraction;
  return true;
}

// A single printable character is taken as itself before anything else, so "5" is the key 5 and
// not a number. "code 13" gives BiosKey{13, 0} and "scan 72" gives BiosKey{0, 72}. Any other text
// with a space in it is refused, so KeyByName is asked only about names of one word.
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

// The match is exact, including case. EnterReplayFolder joins the name to its folder's path, so
// this check also keeps a script from naming a file anywhere else.
bool FolderFileName(std::string_view name) {
  for (const char* allowed : FolderFiles) {
    if (name == allowed) return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The same limit as MaxTableBytes in DescribeFolder; lowering only this one would make recordings
// that cannot be read back.
constexpr size_t MaxCarriedBytes = 65536;
constexpr size_t ReadChunk = 65536;

std::string LineTooLong() {
  return "a line longer than " + std::to_string(MaxLineBytes / 1024) + " KB";
}

std::string TooLate() {
  return "the script goes on past " + std::to_string(MaxScriptHours) + " hours of virtual time";
}

// The whole file, up to the limits; a folder or a file that cannot be read is an error that
// says why.
std::optional<ScriptError> ReadScriptText(const std::string& path, std::string* text) {
  // Without O_NONBLOCK the open of a pipe would wait for a writer; the reads then wait as usual.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ScriptError{0, std::string("cannot read it: ") + std::strerror(errno)};
  struct stat info;
  // On Linux a folder can be opened for reading and only the read fails, so it is told apart here
  // for a clearer message.
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    return ScriptError{0, "a folder, not a replay script"};
  }
  // The open is past, so blocking is turned on again; otherwise a pipe with no data yet would fail
  // the read with EAGAIN and end the load.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The text is read no further than the limits allow, whatever the file claims or never ends.
  int line = 1;
  // Both counts live outside the read loop, because a line may run across two chunks.
  size_t lineLength = 0;
  char buffer[ReadChunk];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, since close may change errno.
      const int why = errno;
      close(fd);
      return ScriptError{0, std::string("cannot read it: ") + std::strerror(why)};
    }
    for (ssize_t k = 0; k < got; ++k) {
      // text->size() + k is the number of bytes before this one, so a script of exactly
      // MaxScriptBytes passes and one byte more is refused.
      if (text->size() + static_cast<size_t>(k) == MaxScriptBytes) {
        close(fd);
        return ScriptError{
            line, "the script is larger than " + std::to_string(MaxScriptBytes >> 20) + " MB"};
      }
      if (buffer[k] == '\n') {
        ++line;
        lineLength = 0;
      } else if (++lineLength > MaxLineBytes) {
        close(fd);
        return ScriptError{line, LineTooLong()};
      }
    }
    text->append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  return std::nullopt;
}

// Skips blank lines and comments by the same rule as ParseReplayScript, so that the line numbers
// of the two can be compared. 0 means that there is no command.
int FirstCommandLine(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    const std::string_view content = Trim(raw);
    if (!content.empty() && content[0] != '#') return line;
  }
  return 0;
}

// NAME absent | NAME bytes HEX | NAME crc32 HEX SIZE
std::optional<std::string> ParseStartFile(std::string_view text, StartFile* file) {
  std::vector<std::string_view> words;
  // Runs of spaces give no empty words. At the last word find returns npos, which min turns into
  // the text's end, and the step past it ends the loop.
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (words.size() < 2 || !FolderFileName(words[0])) {
    return "file needs Kel.His or back1.pic .. back5.pic, then absent, bytes or crc32";
  }
  file->name = std::string(words[0]);
  if (words[1] == "absent" && words.size() == 2) return std::nullopt;
  file->present = true;
  if (words[1] == "bytes" && words.size() <= 3) {
    // "bytes" with nothing after it is a file that exists but is empty, as StartFileLine writes
    // it; that differs from absent.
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
    // from_chars alone would take "1a2b" or stop early at a bad digit, hence the checks of length
    // and end. hasBytes stays false, which makes EnterReplayFolder look for a file with this size
    // and checksum.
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
  // The length test rules out a bare ".png" and, coming first, makes name[0] valid to read.
  return name.size() > 4 && name.substr(name.size() - 4) == ".png" &&
         name.find('/') == std::string_view::npos && name[0] != '.' && !control;
}

}  // namespace

// After an error, script holds whatever was read before the bad line and endTime is not set, so it
// is usable only when nothing is returned.
std::optional<ScriptError> ParseReplayScript(const std::string& text, ReplayScript* script) {
  *script = ReplayScript{};
  std::istringstream in(text);
  std::string raw;
  uint64_t cursor = 0;  // logical nanoseconds
  for (int line = 1; std::getline(in, raw); ++line) {
    if (raw.size() > MaxLineBytes) return ScriptError{line, LineTooLong()};
    const std::string_view content = Trim(raw);
    if (content.empty() || content[0] == '#') continue;
    // The argument keeps its blanks: type takes everything after its single space, trailing
    // blanks too.
    std::string_view rest = raw;
    // content is not empty, so a character other than a blank is always found here.
    rest.remove_prefix(rest.find_first_not_of(" \t"));
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    // Only a space ends the command word, and just one is dropped: "type  a" types a blank and
    // then an a.
    const size_t space = rest.find(' ');
    const std::string_view word = Trim(rest.substr(0, space));
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    auto error = [&](const std::string& message) { return ScriptError{line, Printable(message)}; };
    if (word == "clock") {
      if (!ParseClock(Trim(argument), &script->clock)) {
        return error("clock needs a time of day as HH:MM:SS.CC");
      }
    } else if (word == "wait") {
      uint64_t ticks;
      // The limit on ticks is checked before they are added, and the limit on the script's time
      // right after.
      if (!ParseNumber(Trim(argument), &ticks) || ticks > MaxWaitTicks) {
        return error("wait needs a number of ticks (0 to 100000000)");
      }
      // wait 0 leaves the moment as it is; counting from the tick before would go back in time.
      if (ticks > 0) cursor = TickTime(TicksBy(cursor) + ticks);
      if (cursor > MaxScriptNs) return error(TooLate());
    } else if (word == "later") {
      uint64_t ns;
      if (!ParseMilliseconds(Trim(argument), &ns)) {
        return error("later needs milliseconds (up to six decimals, below 10000000)");
      }
      cursor += ns;
      if (cursor > MaxScriptNs) return error(TooLate());
    } else if (word == "key") {
      const std::optional<BiosKey> key = ParseKey(Trim(argument));
      if (!key) return error("unknown key '" + std::string(argument) + "'");
      script->items.push_back({ScriptItem::Key, cursor, key->ascii, key->scan, {}, line});
    } else if (word == "type") {
      if (argument.empty()) return error("type needs a text");
      // Each character becomes a key of its own at the same moment and line. Bytes above 126 are
      // refused whether char is signed or not: if signed, those from 128 up are negative and so
      // below 32.
      for (const char c : argument) {
        if (c < 32 || c > 126) return error("type takes printable characters only");
        const BiosKey key = KeyForChar(static_cast<uint8_t>(c));
        script->items.push_back({ScriptItem::Key, cursor, key.ascii, key.scan, {}, line});
      }
    } else if (word == "snap") {
      const std::string_view name = Trim(argument);
      if (!PlainPngName(name)) return error("snap needs a plain file name ending in .png");
      script->items.push_back({ScriptItem::Snap, cursor, 0, 0, std::string(name), line});
    } else if (word == "file") {
      StartFile file;
      if (auto message = ParseStartFile(Trim(argument), &file)) return error(*message);
      // A second entry would overwrite the first when EnterReplayFolder writes the files.
      for (const StartFile& earlier : script->files) {
        if (earlier.name == file.name) return error(file.name + " is given twice");
      }
      script->files.push_back(std::move(file));
    } else {
      return error("unknown command '" + std::string(word) + "'");
    }
  }
  // Taken from the cursor and not from the last item, so a wait at the end of the script still
  // counts.
  script->endTime = cursor;
  return std::nullopt;
}

// The usual reflected CRC-32, one bit at a time. Inverting on the way in and out lets a long input
// be summed in pieces, by passing the result for one piece as crc for the next; a fresh sum starts
// from 0.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
  crc = ~crc;
  for (size_t n = 0; n < size; ++n) {
    crc ^= bytes[n];
    // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the polynomial
    // is applied only for a set bit.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::optional<ScriptError> LoadReplayScript(const std::string& path, ReplayScript* script) {
  std::string text;
  if (auto error = ReadScriptText(path, &text)) return error;
  const int first = FirstCommandLine(text);
  if (first == 0) {
    return ScriptError{
        0, text.empty() ? "empty: nothing to replay" : "empty: nothing to replay, only comments"};
  }
  std::optional<ScriptError> error = ParseReplayScript(text, script);
  // A file whose first command is no command at all, or that holds a NUL, was never a script.
  const bool binary = text.find('\0') != std::string::npos;
  // The test relies on the wording of the last error in ParseReplayScript; change the two
  // together. An unknown command on a later line keeps its own message and line number.
  if (binary || (error && error->line == first && error->message.starts_with("unknown command"))) {
    return ScriptError{0, "not a replay script (docs/replay.md describes them)"};
  }
  return error;
}

}  // namespace jw
