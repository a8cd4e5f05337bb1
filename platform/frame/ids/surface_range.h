#ifndef PLATFORM_FRAME_IDS_SURFACE_RANGE_H_
#define PLATFORM_FRAME_IDS_SURFACE_RANGE_H_

#include <compare>
#include <optional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/surface_id.h"

namespace loom {

// The surfaces an embedder accepts for one embedding: up to `end` (the one it wants), and no
// older than `start` when there is one. Start and end may belong to different frame sinks or
// embed tokens when the embedding moved; the range then covers the newer part of the start's
// lineage and the older part of the end's.
class LOOM_PLATFORM_EXPORT SurfaceRange {
 public:
  SurfaceRange() = default;
  explicit SurfaceRange(const SurfaceId& end) : end_(end) {}
  SurfaceRange(const std::optional<SurfaceId>& start, const SurfaceId& end)
      : start_(start), end_(end) {}

  const std::optional<SurfaceId>& start() const { return start_; }
  const SurfaceId& end() const { return end_; }

  // Strictly between start and end.
  bool IsInRangeExclusive(const SurfaceId& surface_id) const;
  // Between start and end, both included.
  bool IsInRangeInclusive(const SurfaceId& surface_id) const;

  bool HasDifferentFrameSinkIds() const;
  bool HasDifferentEmbedTokens() const;

  // A valid end; a start, when present, that is valid and, within one lineage (same frame
  // sink and embed token), not newer than the end.
  bool IsValid() const;

  // "SurfaceRange(start: SurfaceId(...) or none, end: SurfaceId(...))".
  std::string ToString() const;

  // By start (an absent start first), then end.
  friend bool operator==(const SurfaceRange&, const SurfaceRange&) = default;
  friend auto operator<=>(const SurfaceRange&, const SurfaceRange&) = default;

 private:
  std::optional<SurfaceId> start_;
  SurfaceId end_;
};

std::ostream& operator<<(std::ostream& out, const SurfaceRange& range);

}  // namespace loom

#endif  // PLATFORM_FRAME_IDS_SURFACE_RANGE_H_
