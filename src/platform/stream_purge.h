// Dropping what a stream holds and has not yet written (a failed recording's last line, so
// that nothing of it comes out at exit): glibc's __fpurge, and its Windows counterpart.
#pragma once

#include <cstdio>

namespace jw {

void DropBufferedOutput(std::FILE* out);

}  // namespace jw
