/*
 * Discards a stream's buffered bytes and leaves it open.
 */
#include <stdio_ext.h>

#include "platform/stream_purge.h"

namespace jw {

// Bytes already flushed stay written.
void DropBufferedOutput(std::FILE* out) {
  ::__fpurge(out);
}

}  // namespace jw
