/*
 * Provides a surface client whose callbacks have empty bodies or return an empty or false answer.
 * It keeps no record of calls, so its only state is the factory behind the weak pointer it hands
 * out.
 */
#ifndef TESTING_SURFACES_NULL_SURFACE_CLIENT_H_
#define TESTING_SURFACES_NULL_SURFACE_CLIENT_H_

#include <cstdint>
#include <vector>

#include "loom/service/surfaces/surface_client.h"
#include "platform/base/memory/weak_ptr.h"

namespace loom {

// A frame sink stand-in that does nothing, for measuring the surfaces' own cost.
class NullSurfaceClient : public SurfaceClient {
 public:
  // The weak pointer does not keep the client alive, so the owner must hold the client for as long
  // as its surfaces should reach it.
  base::WeakPtr<SurfaceClient> GetWeakPtr() { return weak_factory_.GetWeakPtr(); }

  // SurfaceClient:
  void OnSurfaceActivated(Surface*) override {}
  void OnSurfaceDestroyed(Surface*) override {}
  void OnSurfaceWillDraw(Surface*) override {}
  void RefResources(const std::vector<TransferableResource>&) override {}
  void UnrefResources(std::vector<ReturnedResource>) override {}
  void ReturnResources(std::vector<ReturnedResource>) override {}
  void ReceiveFromChild(const std::vector<TransferableResource>&) override {}
  std::vector<PendingCopyOutputRequest> TakeCopyOutputRequests(const LocalSurfaceId&) override {
    // With no copy requests ever handed out, surfaces get no copy work from this client.
    return {};
  }
  void OnFrameTokenChanged(uint32_t) override {}
  void OnSurfaceProcessed(Surface*) override {}
  void OnSurfacePresented(uint32_t, base::TimeTicks, const gfx::SwapTimings&,
                          const gfx::PresentationFeedback&) override {}
  void OnSurfaceAggregatedDamage(Surface*, const LocalSurfaceId&, const CompositorFrame&,
                                 const gfx::Rect&, base::TimeTicks) override {}
  bool IsVideoCaptureStarted() override { return false; }
  base::flat_set<int32_t> GetThreadIds() override { return {}; }

 private:
  // Must stay the last member if others are added, so that weak pointers are invalidated before
  // those members are destroyed.
  base::WeakPtrFactory<NullSurfaceClient> weak_factory_{this};
};

}  // namespace loom

#endif  // TESTING_SURFACES_NULL_SURFACE_CLIENT_H_
