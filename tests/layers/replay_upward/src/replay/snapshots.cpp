#include "screen/frame_buffer.h"
