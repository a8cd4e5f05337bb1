#ifndef PLATFORM_CC_PAINT_PAINT_OP_H_
#define PLATFORM_CC_PAINT_PAINT_OP_H_

#include <cstdint>
#include <vector>

#include "platform/base/platform_export.h"

class SkStrikeClient;

namespace cc {

class ServicePaintCache;
class SharedImageProvider;
class TransferCacheDeserializeHelper;

// Options of the paint-operation writer and reader. Paint filters carry no images, text or
// cached entries, so nothing here changes how they are written or read.
class LOOM_PLATFORM_EXPORT PaintOp {
 public:
  struct SerializeOptions {
    SerializeOptions();
  };

  struct DeserializeOptions {
    DeserializeOptions(TransferCacheDeserializeHelper* transfer_cache, ServicePaintCache* paint_cache,
                       SkStrikeClient* strike_client, std::vector<uint8_t>* scratch_buffer,
                       bool is_privileged, SharedImageProvider* shared_image_provider);

    TransferCacheDeserializeHelper* transfer_cache = nullptr;
    ServicePaintCache* paint_cache = nullptr;
    SkStrikeClient* strike_client = nullptr;
    std::vector<uint8_t>* scratch_buffer = nullptr;
    bool is_privileged = false;
    SharedImageProvider* shared_image_provider = nullptr;
  };
};

}  // namespace cc

#endif  // PLATFORM_CC_PAINT_PAINT_OP_H_
