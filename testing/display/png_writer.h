#ifndef TESTING_DISPLAY_PNG_WRITER_H_
#define TESTING_DISPLAY_PNG_WRITER_H_

#include <string>

#include "platform/skia/sk_bitmap.h"

namespace loom {

// Writes a 32-bit bitmap as an 8-bit RGBA PNG (unpremultiplied) so that a person can look at
// a failing pixel test's output; false when the file cannot be written.
bool WritePng(const SkBitmap& bitmap, const std::string& path);

}  // namespace loom

#endif  // TESTING_DISPLAY_PNG_WRITER_H_
