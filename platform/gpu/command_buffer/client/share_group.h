#ifndef PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARE_GROUP_H_
#define PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARE_GROUP_H_

#include <atomic>
#include <cstdint>

#include "platform/base/memory/ref_counted.h"

namespace gpu::gles2 {

// The GL clients whose objects one name space holds. Its tracing GUID ties the memory dumps
// of the group's users together.
class ShareGroup : public base::RefCountedThreadSafe<ShareGroup> {
 public:
  ShareGroup() : tracing_guid_(next_tracing_guid_.fetch_add(1)) {}
  ShareGroup(const ShareGroup&) = delete;
  ShareGroup& operator=(const ShareGroup&) = delete;

  uint64_t TracingGUID() const { return tracing_guid_; }

 private:
  friend class base::RefCountedThreadSafe<ShareGroup>;
  ~ShareGroup() = default;

  static inline std::atomic<uint64_t> next_tracing_guid_{1};
  const uint64_t tracing_guid_;
};

}  // namespace gpu::gles2

#endif  // PLATFORM_GPU_COMMAND_BUFFER_CLIENT_SHARE_GROUP_H_
