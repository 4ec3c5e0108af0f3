/*
 * Splits a byte source into lines without copying them out of one block. Next looks for a newline
 * between begin_ and end_, and calls Fill for more bytes only when there is none. Once eof_ is
 * set, what remains is handed out and Next then returns false.
 */
#include "replay/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace jw {

bool LineReader::Next(Line* line) {
  for (;;) {
    const char* start = buffer_.get() + begin_;
    if (const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_))) {
      const size_t length = newline - start;
      *line = {std::string_view(start, length), true, length > maxLine_};
      begin_ += length + 1;
      if (line->tooLong) eof_ = true, begin_ = end_;
      return true;
    }
    // With maxLine_ 4, "abcd" still waits for its newline, while "abcde" is already too long.
    if (end_ - begin_ > maxLine_) {
      *line = {std::string_view(start, maxLine_ + 1), false, true};
      eof_ = true;
      begin_ = end_;
      return true;
    }
    if (!Fill()) {
      if (begin_ == end_) return false;
      *line = {std::string_view(start, end_ - begin_), false, false};  // no newline at the end
      begin_ = end_;
      return true;
    }
  }
}

bool LineReader::Fill() {
  if (eof_) return false;
  // Moving the unfinished line to the front overwrites the views given out earlier, and leaves
  // room for at least ReadChunk + 1 bytes.
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  // As much as the block holds, so that a file is read a block at a time.
  size_t got = 0;
  // A pipe may give less than asked, so one short read does not end the filling.
  while (end_ + got < size_) {
    const ssize_t n = in_.Read(buffer_.get() + end_ + got, size_ - end_ - got);
    if (n < 0) error_ = errno;
    if (n <= 0) {
      eof_ = true;
      break;
    }
    got += static_cast<size_t>(n);
  }
  nul_ = nul_ || std::memchr(buffer_.get() + end_, '\0', got) != nullptr;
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
