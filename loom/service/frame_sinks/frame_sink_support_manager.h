/*
 * Abstract link between a frame sink's support and the manager that holds it. Through it a support
 * is entered and removed by its frame sink id, looks up its bundle, and borrows the managers for
 * surfaces, hit testing and shared bitmaps. It also passes on hit-test regions, frame tokens and
 * the start and end of its frames. The methods are pure virtual, so a support compiles without the
 * concrete manager.
 */
#ifndef LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_MANAGER_H_
#define LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_MANAGER_H_

#include <cstdint>
#include <optional>

#include "loom/service/service_export.h"
#include "platform/base/callback.h"
#include "platform/frame/begin_frame/begin_frame_args.h"
#include "platform/frame/hit_test/hit_test_region_list.h"
#include "platform/frame/ids/frame_sink_bundle_id.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

class CompositorFrameSinkSupport;
class FrameSinkSupportBundle;
class HitTestAggregatorDelegate;
class HitTestManager;
class SharedBitmapManager;
class SurfaceManager;

// What a frame sink needs of the frame-sink manager that registers it. The manager outlives
// every frame sink it registers.
class LOOM_SERVICE_EXPORT FrameSinkSupportManager {
 public:
  virtual ~FrameSinkSupportManager() = default;

  virtual SurfaceManager* surface_manager() = 0;
  // Handed out const, so a sink's own regions go in through SubmitHitTestRegionList instead.
  virtual const HitTestManager* hit_test_manager() = 0;
  virtual HitTestAggregatorDelegate* hit_test_aggregator_delegate() = 0;
  virtual SharedBitmapManager* shared_bitmap_manager() = 0;

  // Passes a raw pointer, and removal names the id alone, so a support must be unregistered under
  // the same id before it is destroyed.
  virtual void RegisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id,
                                                  CompositorFrameSinkSupport* support) = 0;
  virtual void UnregisterCompositorFrameSinkSupport(const FrameSinkId& frame_sink_id) = 0;
  // Destroys the sink that owns the support of `frame_sink_id`, then runs `callback`.
  virtual void DestroyCompositorFrameSink(const FrameSinkId& frame_sink_id,
                                          base::OnceClosure callback) = 0;
  // Null when the bundle is gone.
  virtual FrameSinkSupportBundle* GetFrameSinkBundle(const FrameSinkBundleId& bundle_id) = 0;

  virtual void SubmitHitTestRegionList(const SurfaceId& surface_id, uint64_t frame_index,
                                       std::optional<HitTestRegionList> hit_test_region_list) = 0;
  virtual void OnFrameTokenChanged(const FrameSinkId& frame_sink_id, uint32_t frame_token) = 0;
  // Carries the same two values as FrameSinkObserver::OnFrameSinkDidBeginFrame.
  virtual void DidBeginFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args) = 0;
  virtual void DidFinishFrame(const FrameSinkId& frame_sink_id, const BeginFrameArgs& args) = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_FRAME_SINKS_FRAME_SINK_SUPPORT_MANAGER_H_
