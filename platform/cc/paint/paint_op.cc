/*
 * Defines the option constructors for writing and reading; the read options simply carry the
 * caller's pointers.
 */
#include "platform/cc/paint/paint_op.h"

namespace cc {

PaintOp::SerializeOptions::SerializeOptions() = default;

// Takes no ownership: whatever the pointers refer to must outlive the use of these options. Null
// is stored as given, as when a caller has no caches to offer.
PaintOp::DeserializeOptions::DeserializeOptions(TransferCacheDeserializeHelper* transfer_cache,
                                                ServicePaintCache* paint_cache,
                                                SkStrikeClient* strike_client,
                                                std::vector<uint8_t>* scratch_buffer,
                                                bool is_privileged,
                                                SharedImageProvider* shared_image_provider)
    : transfer_cache(transfer_cache),
      paint_cache(paint_cache),
      strike_client(strike_client),
      scratch_buffer(scratch_buffer),
      is_privileged(is_privileged),
      shared_image_provider(shared_image_provider) {}

}  // namespace cc
