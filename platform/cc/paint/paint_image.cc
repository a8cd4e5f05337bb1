/*
 * Keeps an image's frames under one id, with lookup by index.
 */
#include "platform/cc/paint/paint_image.h"

#include <atomic>
#include <utility>

namespace cc {

PaintImage::Id PaintImage::GetNextId() {
  static std::atomic<Id> next_id{1};
  // Relaxed order is enough, since only the atomic increment keeps concurrent callers' ids apart.
  return next_id.fetch_add(1, std::memory_order_relaxed);
}

PaintImage::PaintImage() = default;
PaintImage::PaintImage(Id stable_id, std::vector<sk_sp<SkImage>> frames)
    : stable_id_(stable_id), frames_(std::move(frames)) {
  // Later frames move down: {A, null, B} leaves B at index 1.
  std::erase(frames_, nullptr);
}
PaintImage::PaintImage(const PaintImage&) = default;
PaintImage& PaintImage::operator=(const PaintImage&) = default;
PaintImage::~PaintImage() = default;

sk_sp<SkImage> PaintImage::GetSkImageForFrame(size_t frame_index, GeneratorClientId) const {
  return frame_index < frames_.size() ? frames_[frame_index] : nullptr;
}

}  // namespace cc
