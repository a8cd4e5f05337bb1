#ifndef PLATFORM_FRAME_IDS_SURFACE_ID_H_
#define PLATFORM_FRAME_IDS_SURFACE_ID_H_

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "platform/base/platform_export.h"
#include "platform/frame/ids/frame_sink_id.h"
#include "platform/frame/ids/local_surface_id.h"

namespace loom {

// A surface: the frame sink that submits to it and the version within that sink.
class LOOM_PLATFORM_EXPORT SurfaceId {
 public:
  SurfaceId() = default;
  SurfaceId(const FrameSinkId& frame_sink_id, const LocalSurfaceId& local_surface_id)
      : frame_sink_id_(frame_sink_id), local_surface_id_(local_surface_id) {}

  bool is_valid() const { return frame_sink_id_.is_valid() && local_surface_id_.is_valid(); }
  const FrameSinkId& frame_sink_id() const { return frame_sink_id_; }
  const LocalSurfaceId& local_surface_id() const { return local_surface_id_; }

  // Only ids of the same frame sink compare by age; see LocalSurfaceId::IsNewerThan.
  bool IsNewerThan(const SurfaceId& other) const;
  bool IsSameOrNewerThan(const SurfaceId& other) const;
  bool HasSameEmbedTokenAs(const SurfaceId& other) const {
    return local_surface_id_.embed_token() == other.local_surface_id_.embed_token();
  }

  size_t hash() const;
  // "SurfaceId(FrameSinkId(...), LocalSurfaceId(...))".
  std::string ToString() const;

  // By frame-sink id, then local surface id.
  friend bool operator==(const SurfaceId&, const SurfaceId&) = default;
  friend auto operator<=>(const SurfaceId&, const SurfaceId&) = default;

 private:
  FrameSinkId frame_sink_id_;
  LocalSurfaceId local_surface_id_;
};

std::ostream& operator<<(std::ostream& out, const SurfaceId& id);

struct SurfaceIdHash {
  size_t operator()(const SurfaceId& id) const { return id.hash(); }
};

}  // namespace loom

template <>
struct std::hash<loom::SurfaceId> : loom::SurfaceIdHash {};

#endif  // PLATFORM_FRAME_IDS_SURFACE_ID_H_
