#include "platform/video.h"

namespace jw {

Video video;

}  // namespace jw
