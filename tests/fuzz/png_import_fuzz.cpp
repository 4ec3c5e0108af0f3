// The picture tool's import on arbitrary PNG bytes: a clean refusal, or a whole picture on the
// tint ramp.
#include <new>

#include "fuzz_support.h"
#include "picture/convert.h"
#include "picture/picture.h"
#include "picture/png_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool dither = (data[size - 1] & 1) != 0;  // libpng ignores what follows the IEND chunk
  const std::vector<uint8_t> file(data, data + size);
  jw::pic::RgbaImage image;
  try {
    image = jw::pic::DecodePng(file, "input.png");
  } catch (const jw::pic::PicError&) {
    return 0;
  }
  FUZZ_CHECK(image.width > 0 && image.height > 0);
  FUZZ_CHECK(image.pixels.size() == size_t(image.width) * image.height * 4);
  const jw::pic::Picture picture = jw::pic::ImportImage(image, dither);
  FUZZ_CHECK(picture.size() == size_t(jw::pic::PictureBytes));
  for (const uint8_t index : picture) FUZZ_CHECK(jw::pic::IsRampIndex(index));
  return 0;
}
