// The lines of a replay script as it is read, from a file or from a pipe, through one reader so
// that the limits are the same for both and exact at their boundaries.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace jw {

// How much is read at a time.
inline constexpr size_t ReadChunk = 65536;

// Where a script's bytes come from: a file or a pipe, or text in memory. (The page has no use for
// the C++ library's streams, whose locales would be half of what it loads before it shows.)
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to size bytes into to: how many, 0 at the end, -1 with errno set when the read failed.
  virtual ssize_t Read(char* to, size_t size) = 0;
};

// An open file, pipe or device, as its writer gives it; the source owns it.
class DescriptorSource final : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  ~DescriptorSource() override;
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;
  ssize_t Read(char* to, size_t size) override;

 private:
  int fd_;
};

// Text in memory, which must outlive the source.
class TextSource final : public ByteSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  ssize_t Read(char* to, size_t size) override;

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// The lines of a source, as std::getline splits them, read a large block at a time: each line
// is a view into the block, valid until the next. A line longer than maxLine bytes is not read
// to its end: its first maxLine + 1 bytes come back marked too long, and nothing after.
class LineReader {
 public:
  struct Line {
    std::string_view text;
    bool ended = true;     // by a newline (the last line may have none)
    bool tooLong = false;  // cut short
  };

  // The block is not cleared first: only what is read into it is ever looked at, and a short
  // script touches only the memory its bytes take.
  LineReader(ByteSource& in, size_t maxLine)
      : in_(in), maxLine_(maxLine), size_(maxLine + ReadChunk + 1), buffer_(new char[size_]) {}

  // The next line into *line; false at the end, or when a read failed (see Error).
  bool Next(Line* line);
  // The errno of a read that failed; 0 when none did.
  int Error() const { return error_; }
  // Whether a NUL came among the bytes read so far (which run a block ahead of the lines).
  bool SawNul() const { return nul_; }

 private:
  // Keeps the part of a line not yet ended (at most maxLine_) and reads more after it; false at
  // the end.
  bool Fill();

  ByteSource& in_;
  size_t maxLine_;
  size_t size_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  bool nul_ = false;
  int error_ = 0;
};

}  // namespace jw
