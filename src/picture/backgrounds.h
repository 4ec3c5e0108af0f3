// The game's five background pictures, made from fixed seeds: every build, native or for the
// page, makes the same bytes.
#pragma once

#include <string>

#include "picture/picture.h"
#include "screen/background.h"

namespace jw::pic {

// Background picture n, 1..PictureCount (the file PictureNames[n - 1]).
Picture MakeBackground(int n);

// The shades of the tint ramp the picture leaves out, and any byte outside it: "" when it uses
// exactly the ramp, as every background must.
std::string RampFaults(const Picture& picture);

}  // namespace jw::pic
