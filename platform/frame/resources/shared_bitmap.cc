/*
 * Makes software bitmap ids with the general mailbox generator.
 */
#include "platform/frame/resources/shared_bitmap.h"

namespace loom {

SharedBitmapId SharedBitmap::GenerateId() { return gpu::Mailbox::Generate(); }

}  // namespace loom
