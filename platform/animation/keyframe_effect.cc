/*
 * Keeps an owned list of keyframe models in insertion order and drives them from one clock. Each
 * tick passes the same time to all of them, and each model decides whether it starts, advances or
 * ignores it.
 */
#include "platform/animation/keyframe_effect.h"

#include <atomic>
#include <utility>

namespace gfx {

int KeyframeEffect::GetNextKeyframeModelId() {
  static std::atomic<int> next_id{1};
  // Relaxed order is enough: the atomic add alone makes ids unique across threads, and no other
  // data is published with them.
  return next_id.fetch_add(1, std::memory_order_relaxed);
}

KeyframeEffect::KeyframeEffect() = default;
KeyframeEffect::KeyframeEffect(KeyframeEffect&&) = default;
KeyframeEffect& KeyframeEffect::operator=(KeyframeEffect&&) = default;
KeyframeEffect::~KeyframeEffect() = default;

void KeyframeEffect::AddKeyframeModel(std::unique_ptr<KeyframeModel> keyframe_model) {
  keyframe_models_.push_back(std::move(keyframe_model));
}

void KeyframeEffect::RemoveAllKeyframeModels() { keyframe_models_.clear(); }

void KeyframeEffect::Tick(base::TimeTicks monotonic_time) {
  // Targets are called inside this loop, so they must not add or remove models here.
  for (const auto& keyframe_model : keyframe_models_) keyframe_model->Tick(monotonic_time);
}

bool KeyframeEffect::IsAnimating() const {
  for (const auto& keyframe_model : keyframe_models_) {
    if (keyframe_model->run_state() != KeyframeModel::FINISHED) return true;
  }
  return false;
}

KeyframeModel* KeyframeEffect::GetKeyframeModel(int target_property_id) const {
  for (auto it = keyframe_models_.rbegin(); it != keyframe_models_.rend(); ++it) {
    if ((*it)->TargetProperty() == target_property_id) return it->get();
  }
  return nullptr;
}

}  // namespace gfx
