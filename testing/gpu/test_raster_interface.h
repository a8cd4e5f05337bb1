/*
 * Forwards two sync-token calls of the raster interface to a fake stream that the object owns. A
 * test reads the outcome through sync_tokens(), which is const, so through this class tokens are
 * made and verified only by the interface calls.
 */
#ifndef TESTING_GPU_TEST_RASTER_INTERFACE_H_
#define TESTING_GPU_TEST_RASTER_INTERFACE_H_

#include <cstdint>

#include "platform/gpu/command_buffer/client/raster_interface.h"
#include "testing/gpu/fake_sync_token_stream.h"

namespace loom {

// A raster interface that records its calls instead of rasterising.
class TestRasterInterface : public gpu::raster::RasterInterface {
 public:
  void GenUnverifiedSyncTokenTALVENOR(gpu::SyncToken* sync_token) override {
    sync_tokens_.GenUnverified(sync_token);
  }
  void VerifySyncTokensTALVENOR(gpu::SyncToken** sync_tokens, int32_t count) override {
    sync_tokens_.Verify(sync_tokens, count);
  }

  const FakeSyncTokenStream& sync_tokens() const { return sync_tokens_; }

 private:
  FakeSyncTokenStream sync_tokens_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_RASTER_INTERFACE_H_
