// The lines of a replay script as it is read, from a file or from a pipe, through one reader so
// that the limits are the same for both and exact at their boundaries.
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>
#include <string_view>
#include <vector>

namespace jw {

// How much is read at a time.
inline constexpr size_t ReadChunk = 65536;

// The lines of a stream, as std::getline splits them, read a large block at a time: each line
// is a view into the block, valid until the next. A line longer than maxLine bytes is not read
// to its end: its first maxLine + 1 bytes come back marked too long, and nothing after.
class LineReader {
 public:
  struct Line {
    std::string_view text;
    bool ended = true;     // by a newline (the last line may have none)
    bool tooLong = false;  // cut short
    bool nul = false;      // holds a NUL
  };

  LineReader(std::istream& in, size_t maxLine)
      : in_(in), maxLine_(maxLine), buffer_(maxLine + ReadChunk + 1) {}

  // The next line into *line; false at the end.
  bool Next(Line* line);

 private:
  // Keeps the part of a line not yet ended (at most maxLine_) and reads more after it; false at
  // the end.
  bool Fill();

  std::istream& in_;
  size_t maxLine_;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
};

// An open pipe or device read as a stream, as its writer gives it; the stream owns it.
class DescriptorStream : public std::istream {
 public:
  explicit DescriptorStream(int fd) : std::istream(nullptr), buffer_(fd) { rdbuf(&buffer_); }
  // The errno of a read that failed; 0 when none did.
  int Error() const { return buffer_.error; }

 private:
  struct Buffer : std::streambuf {
    explicit Buffer(int fd) : fd(fd) {}
    ~Buffer() override;
    int_type underflow() override;
    int fd;
    int error = 0;
    char bytes[ReadChunk];
  };
  Buffer buffer_;
};

}  // namespace jw
