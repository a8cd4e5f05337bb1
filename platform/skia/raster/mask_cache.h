#ifndef PLATFORM_SKIA_RASTER_MASK_CACHE_H_
#define PLATFORM_SKIA_RASTER_MASK_CACHE_H_

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/base/thread_annotations.h"
#include "platform/skia/raster/coverage.h"
#include "platform/skia/sk_path.h"
#include "platform/skia/sk_rect.h"

namespace skia_raster {

// The masks of the paths lately filled for clips, so that a clip set again at each frame with the
// same geometry (a rounded corner) costs a comparison instead of a fill. Entries match on the
// exact bits of every argument; the masks are shared and never changed.
class MaskCache {
 public:
  MaskCache(size_t max_entries, size_t max_bytes);
  MaskCache(const MaskCache&) = delete;
  MaskCache& operator=(const MaskCache&) = delete;
  ~MaskCache();

  // The one all canvases share.
  static MaskCache& Get();

  // What FillPolygons gives for these arguments.
  std::shared_ptr<const MaskCoverage> Fill(const std::vector<std::vector<SkPoint>>& contours,
                                           SkPathFillType fill_type, bool anti_alias,
                                           const SkIRect& clip_bounds);

 private:
  struct Key;
  struct Entry;

  std::shared_ptr<const MaskCoverage> Find(const Key& key);
  void Insert(const Key& key, std::shared_ptr<const MaskCoverage> mask);

  const size_t max_entries_;
  const size_t max_bytes_;
  base::Lock lock_;
  // The most recently used first.
  std::vector<Entry> entries_ GUARDED_BY(lock_);
  size_t bytes_ GUARDED_BY(lock_) = 0;
};

}  // namespace skia_raster

#endif  // PLATFORM_SKIA_RASTER_MASK_CACHE_H_
