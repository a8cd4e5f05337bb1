#ifndef TESTING_GPU_TEST_RASTER_CONTEXT_PROVIDER_H_
#define TESTING_GPU_TEST_RASTER_CONTEXT_PROVIDER_H_

#include "platform/frame/context/raster_context_provider.h"
#include "testing/gpu/test_raster_interface.h"

namespace loom {

// A raster context provider over a recording raster interface. Make with
// base::MakeRefCounted.
class TestRasterContextProvider : public RasterContextProvider {
 public:
  TestRasterContextProvider() = default;

  gpu::raster::RasterInterface* RasterInterface() override { return &raster_; }

  TestRasterInterface& test_raster() { return raster_; }

 protected:
  ~TestRasterContextProvider() override = default;

 private:
  TestRasterInterface raster_;
};

}  // namespace loom

#endif  // TESTING_GPU_TEST_RASTER_CONTEXT_PROVIDER_H_
