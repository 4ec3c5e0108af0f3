#include "platform/stream_purge.h"

namespace jw {

// The C runtime keeps a stream's buffer in the open: its fill goes back to the buffer's start.
void DropBufferedOutput(std::FILE* out) {
  out->_ptr = out->_base;
  if (out->_ptr != nullptr) out->_cnt = 0;
}

}  // namespace jw
