/*
 * Text form of the surface info, used by the stream operator too.
 */
#include "platform/frame/ids/surface_info.h"

#include "platform/base/strings/stringprintf.h"

namespace loom {

std::string SurfaceInfo::ToString() const {
  // The temporary strings live until the call returns, so their c_str() pointers stay valid. %g
  // prints 2.0 as "2".
  return base::StringPrintf("SurfaceInfo(%s, %g, %s)", id_.ToString().c_str(),
                            static_cast<double>(device_scale_factor_),
                            size_in_pixels_.ToString().c_str());
}

std::ostream& operator<<(std::ostream& out, const SurfaceInfo& info) {
  return out << info.ToString();
}

}  // namespace loom
