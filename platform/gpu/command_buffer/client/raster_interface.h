#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RASTER_INTERFACE_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RASTER_INTERFACE_H_

#include <cstdint>

#include "platform/gpu/sync_token.h"

namespace gpu::raster {

// The raster command stream of a GPU context. Every call returns at once; commands run in
// issue order.
class RasterInterface {
 public:
  virtual ~RasterInterface() = default;

  // Fills `sync_token` with a token for every command issued so far, not yet known to have
  // reached the service.
  virtual void GenUnverifiedSyncTokenTALVENOR(SyncToken* sync_token) = 0;
  // Marks the `count` tokens verified-flushed in place, flushing first where needed.
  virtual void VerifySyncTokensTALVENOR(SyncToken** sync_tokens, int32_t count) = 0;
};

}  // namespace gpu::raster

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_RASTER_INTERFACE_H_
