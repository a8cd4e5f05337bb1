#ifndef PLATFORM_SKIA_RASTER_PLANE_RECYCLER_H_
#define PLATFORM_SKIA_RASTER_PLANE_RECYCLER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"

namespace skia_raster {

// Plane memory of asynchronous reads, taken back when their results go: a read a frame of the
// same size would otherwise zero and fault in new pages every frame. Keeps a few planes at
// most; results may give theirs back on any thread.
class PlaneRecycler {
 public:
  PlaneRecycler();
  PlaneRecycler(const PlaneRecycler&) = delete;
  PlaneRecycler& operator=(const PlaneRecycler&) = delete;
  ~PlaneRecycler();

  // `bytes` bytes whose contents are undefined when they were kept.
  std::vector<uint8_t> Take(size_t bytes);
  void Give(std::vector<uint8_t> plane);

 private:
  base::Lock lock_;
  std::vector<std::vector<uint8_t>> kept_ GUARDED_BY(lock_);
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_PLANE_RECYCLER_H_
