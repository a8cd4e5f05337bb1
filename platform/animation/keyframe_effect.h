#ifndef PLATFORM_ANIMATION_KEYFRAME_EFFECT_H_
#define PLATFORM_ANIMATION_KEYFRAME_EFFECT_H_

#include <memory>
#include <vector>

#include "platform/animation/keyframe_model.h"
#include "platform/base/platform_export.h"
#include "platform/base/time/time.h"

namespace gfx {

// The keyframe models animating one set of targets, ticked together.
class LOOM_PLATFORM_EXPORT KeyframeEffect {
 public:
  // A model id not given out before in this process.
  static int GetNextKeyframeModelId();

  KeyframeEffect();
  KeyframeEffect(KeyframeEffect&&);
  KeyframeEffect& operator=(KeyframeEffect&&);
  ~KeyframeEffect();

  void AddKeyframeModel(std::unique_ptr<KeyframeModel> keyframe_model);
  void RemoveAllKeyframeModels();
  // Applies every unfinished model's value at `monotonic_time` to its target. Finished models
  // stay (their targets keep the last values) until removed.
  void Tick(base::TimeTicks monotonic_time);
  // Whether a model has not finished.
  bool IsAnimating() const;
  // The most recently added model of the property, or null.
  KeyframeModel* GetKeyframeModel(int target_property_id) const;
  const std::vector<std::unique_ptr<KeyframeModel>>& keyframe_models() const {
    return keyframe_models_;
  }

 private:
  std::vector<std::unique_ptr<KeyframeModel>> keyframe_models_;
};

}  // namespace gfx

#endif  // PLATFORM_ANIMATION_KEYFRAME_EFFECT_H_
