#include "replay/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace jw {

namespace {

// Where a line that starts at from ends: its newline, or nullptr when none comes before end;
// *nul is set when a NUL comes first. Eight bytes at a time, looked at byte by byte only where
// one of the two may be.
const char* LineEnd(const char* from, const char* end, bool* nul) {
  constexpr uint64_t Ones = 0x0101010101010101ull, Highs = Ones * 0x80, Newlines = Ones * '\n';
  const auto hasZero = [](uint64_t v) { return (v - Ones) & ~v & Highs; };
  for (const char* at = from; at < end;) {
    if (end - at >= 8) {
      uint64_t word;
      std::memcpy(&word, at, sizeof word);
      if ((hasZero(word) | hasZero(word ^ Newlines)) == 0) {
        at += 8;
        continue;
      }
    }
    for (const char* stop = std::min(at + 8, end); at < stop; ++at) {
      if (*at == '\n') return at;
      if (*at == '\0') *nul = true;
    }
  }
  return nullptr;
}

}  // namespace

bool LineReader::Next(Line* line) {
  for (;;) {
    const char* start = buffer_.data() + begin_;
    bool nul = false;
    if (const char* newline = LineEnd(start, buffer_.data() + end_, &nul)) {
      const size_t length = newline - start;
      *line = {std::string_view(start, length), true, length > maxLine_, nul};
      begin_ += length + 1;
      if (line->tooLong) eof_ = true, begin_ = end_;
      return true;
    }
    if (end_ - begin_ > maxLine_) {
      *line = {std::string_view(start, maxLine_ + 1), false, true, nul};
      eof_ = true;
      begin_ = end_;
      return true;
    }
    if (!Fill()) {
      if (begin_ == end_) return false;
      *line = {std::string_view(start, end_ - begin_), false, false, nul};  // no newline at the end
      begin_ = end_;
      return true;
    }
  }
}

bool LineReader::Fill() {
  if (eof_) return false;
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  // As much as the block holds, so that a file is read a block at a time.
  size_t got = 0;
  while (end_ + got < buffer_.size()) {
    const ssize_t n = in_.Read(buffer_.data() + end_ + got, buffer_.size() - end_ - got);
    if (n < 0) error_ = errno;
    if (n <= 0) {
      eof_ = true;
      break;
    }
    got += static_cast<size_t>(n);
  }
  end_ += got;
  return got > 0;
}

DescriptorSource::~DescriptorSource() {
  ::close(fd_);
}

ssize_t DescriptorSource::Read(char* to, size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd_, to, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

ssize_t TextSource::Read(char* to, size_t size) {
  const size_t n = std::min(size, text_.size() - at_);
  std::memcpy(to, text_.data() + at_, n);
  at_ += n;
  return static_cast<ssize_t>(n);
}

}  // namespace jw
