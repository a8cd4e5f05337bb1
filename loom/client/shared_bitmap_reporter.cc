/*
 * Holds the interface's out-of-line destructor, the only code it has.
 */
#include "loom/client/shared_bitmap_reporter.h"

namespace loom {

SharedBitmapReporter::~SharedBitmapReporter() = default;

}  // namespace loom
