/*
 * Moves a handle out of its entry, which then reads as empty.
 */
#include "platform/weft/scoped_handle.h"

namespace weft {

ScopedMessagePipeHandle ScopedHandle::TakePipe() {
  if (!is_pipe()) return ScopedMessagePipeHandle();
  ScopedMessagePipeHandle pipe = std::move(std::get<ScopedMessagePipeHandle>(value_));
  // The moved-from variant still holds its pipe alternative, so is_valid() would stay true without
  // this.
  value_ = std::monostate();
  return pipe;
}

PlatformHandle ScopedHandle::TakePlatformHandle() {
  if (!is_platform_handle()) return PlatformHandle();
  PlatformHandle handle = std::move(std::get<PlatformHandle>(value_));
  value_ = std::monostate();
  return handle;
}

}  // namespace weft
