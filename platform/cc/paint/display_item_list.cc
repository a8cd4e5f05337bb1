/*
 * Replays the recorded paint operations onto a canvas, handing playback the canvas's
 * local-to-device matrix as read beforehand.
 */
#include "platform/cc/paint/display_item_list.h"

namespace cc {

DisplayItemList::DisplayItemList() = default;
DisplayItemList::~DisplayItemList() = default;

void DisplayItemList::Raster(SkCanvas* canvas, ImageProvider* image_provider) const {
  buffer_.Playback(canvas, PaintOpBuffer::PlaybackParams(image_provider, canvas->getLocalToDevice()));
}

}  // namespace cc
