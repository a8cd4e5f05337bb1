#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_READBACK_RESULTS_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_READBACK_RESULTS_H_

#include <array>
#include <memory>
#include <vector>

#include "platform/base/memory/ref_counted.h"
#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/frame/copy_output/copy_output_result.h"
#include "platform/skia/sk_color_space.h"
#include "platform/skia/sk_image.h"
#include "platform/skia/sk_ref_cnt.h"

namespace loom {

// Guards the pixels of read-back results, which other threads read while the GPU half that
// made them may drop them. Shared by the GPU half and every result.
class CopyResultLock : public base::RefCountedThreadSafe<CopyResultLock> {
 public:
  CopyResultLock() = default;
  CopyResultLock(const CopyResultLock&) = delete;
  CopyResultLock& operator=(const CopyResultLock&) = delete;

  base::Lock& lock() { return lock_; }

 private:
  friend class base::RefCountedThreadSafe<CopyResultLock>;
  ~CopyResultLock() = default;

  base::Lock lock_;
};

class ReadbackPixels;

// The read-back results that still point to the GPU half. Owned by the GPU half, which
// detaches them all when its context is lost or it goes; results leave it when destroyed.
class LiveReadbackResults {
 public:
  LiveReadbackResults();
  LiveReadbackResults(const LiveReadbackResults&) = delete;
  LiveReadbackResults& operator=(const LiveReadbackResults&) = delete;
  ~LiveReadbackResults();

  // Every result drops its pixels and forgets this list.
  void DetachAll();

 private:
  friend class ReadbackPixels;

  const base::scoped_refptr<CopyResultLock> lock_;
  // Sorted.
  std::vector<ReadbackPixels*> results_ GUARDED_BY(lock_->lock());
};

// The pixels of one asynchronous read, readable on any thread under the copy result lock
// until they are detached.
class ReadbackPixels {
 public:
  ReadbackPixels(LiveReadbackResults* owner,
                 std::unique_ptr<const SkImage::AsyncReadResult> result);
  ReadbackPixels(const ReadbackPixels&) = delete;
  ReadbackPixels& operator=(const ReadbackPixels&) = delete;
  ~ReadbackPixels();

  base::Lock& lock() const LOCK_RETURNED(lock_->lock()) { return lock_->lock(); }
  // Null once detached.
  const SkImage::AsyncReadResult* result() const EXCLUSIVE_LOCKS_REQUIRED(lock()) {
    return result_.get();
  }

 private:
  friend class LiveReadbackResults;
  void Detach() EXCLUSIVE_LOCKS_REQUIRED(lock());

  const base::scoped_refptr<CopyResultLock> lock_;
  LiveReadbackResults* owner_ GUARDED_BY(lock_->lock());
  std::unique_ptr<const SkImage::AsyncReadResult> result_ GUARDED_BY(lock_->lock());
};

// An RGBA copy in memory: the bitmap points into the read, so it is read under the lock.
class ReadbackRGBAResult : public CopyOutputResult {
 public:
  ReadbackRGBAResult(const gfx::Rect& rect, std::unique_ptr<ReadbackPixels> pixels,
                     sk_sp<SkColorSpace> color_space);
  ~ReadbackRGBAResult() override;

  bool LockSkBitmap() const override;
  void UnlockSkBitmap() const override;
  const SkBitmap& AsSkBitmap() const override;

 private:
  const std::unique_ptr<ReadbackPixels> pixels_;
  const sk_sp<SkColorSpace> color_space_;
  mutable bool bitmap_made_ = false;
};

// I420 planes in memory (Y, U, V).
class ReadbackI420Result : public CopyOutputResult {
 public:
  ReadbackI420Result(const gfx::Rect& rect, std::unique_ptr<ReadbackPixels> pixels);
  ~ReadbackI420Result() override;

  bool ReadI420Planes(uint8_t* y_out, int y_out_stride, uint8_t* u_out, int u_out_stride,
                      uint8_t* v_out, int v_out_stride) const override;

 private:
  const std::unique_ptr<ReadbackPixels> pixels_;
};

// NV12 planes in memory, one read each (Y, then interleaved UV).
class ReadbackNV12Result : public CopyOutputResult {
 public:
  ReadbackNV12Result(const gfx::Rect& rect, std::array<std::unique_ptr<ReadbackPixels>, 2> planes);
  ~ReadbackNV12Result() override;

  bool ReadNV12Planes(uint8_t* y_out, int y_out_stride, uint8_t* uv_out,
                      int uv_out_stride) const override;

 private:
  const std::array<std::unique_ptr<ReadbackPixels>, 2> planes_;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_SKIA_OUTPUT_SURFACE_READBACK_RESULTS_H_
