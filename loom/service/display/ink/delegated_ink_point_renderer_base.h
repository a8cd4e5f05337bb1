#ifndef LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_BASE_H_
#define LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_BASE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "loom/service/display/ink/delegated_ink_trail_data.h"
#include "platform/gfx/delegated_ink_metadata.h"
#include "platform/gfx/delegated_ink_point.h"
#include "platform/gfx/geometry/rect.h"
#include "platform/gfx/wire/delegated_ink.weft.h"
#include "platform/weft/pending_receiver.h"
#include "platform/weft/receiver.h"

namespace loom {

// Receives the raw ink points of the browser, keeps them per pointer, follows the metadata of
// the drawn frames and chooses the points of the trail to draw: those newer than the metadata
// and a few predicted ones. Lives on the compositor thread.
class DelegatedInkPointRendererBase : public gfx::wire::DelegatedInkPointRenderer {
 public:
  // Points for further pointers are dropped: every trail holds four predictors.
  static constexpr size_t kMaximumTrails = 16;

  DelegatedInkPointRendererBase();
  DelegatedInkPointRendererBase(const DelegatedInkPointRendererBase&) = delete;
  DelegatedInkPointRendererBase& operator=(const DelegatedInkPointRendererBase&) = delete;
  ~DelegatedInkPointRendererBase() override;

  // Takes the browser's pipe on the current sequence. Replacing a bound pipe starts afresh: the
  // metadata and every trail go (the pointer stays). An invalid receiver leaves no pipe.
  void InitMessagePipeline(
      weft::PendingReceiver<gfx::wire::DelegatedInkPointRenderer> pending_receiver);

  // gfx::wire::DelegatedInkPointRenderer. Points whose position is not finite or whose timestamp
  // is infinite are dropped.
  void StoreDelegatedInkPoint(gfx::DelegatedInkPoint point) override;
  void ResetPrediction() override;

  // A metadata whose point, diameter or area is not finite is dropped as if none came.
  virtual void SetDelegatedInkMetadata(std::unique_ptr<gfx::DelegatedInkMetadata> metadata);
  virtual void FinalizePathForDraw() = 0;
  virtual gfx::Rect GetDamageRect() = 0;
  virtual int GetPathPointCountForTest() const = 0;

  const gfx::DelegatedInkMetadata* metadata_for_test() const { return metadata_.get(); }
  std::optional<int32_t> pointer_id_for_test() const { return pointer_id_; }
  const std::unordered_map<int32_t, DelegatedInkTrailData>& trails_for_test() const {
    return trails_;
  }

 protected:
  // The chosen pointer's points not older than the metadata, oldest first.
  std::vector<gfx::DelegatedInkPoint> FilterPoints();
  void PredictPoints(std::vector<gfx::DelegatedInkPoint>* points);

  std::unique_ptr<gfx::DelegatedInkMetadata> metadata_;

 private:
  DelegatedInkTrailData& TrailOf(int32_t pointer_id);

  std::optional<int32_t> pointer_id_;
  std::unordered_map<int32_t, DelegatedInkTrailData> trails_;
  weft::Receiver<gfx::wire::DelegatedInkPointRenderer> receiver_{this};
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_INK_DELEGATED_INK_POINT_RENDERER_BASE_H_
