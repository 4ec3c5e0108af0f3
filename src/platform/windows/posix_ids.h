// The owner and group ids of a file, which Windows has no POSIX names for: its files are kept
// by their access lists, which a replacement (ReplaceFileW) carries over instead.
#pragma once

using uid_t = unsigned;
using gid_t = unsigned;
