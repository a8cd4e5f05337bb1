#ifndef PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_H_
#define PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_H_

#include "platform/base/memory/scoped_refptr.h"
#include "platform/base/memory/weak_ptr.h"
#include "platform/base/platform_export.h"
#include "platform/gl/gl_surface.h"
#include "platform/gl/gl_surface_format.h"
#include "platform/gpu/command_buffer/common/surface_handle.h"
#include "platform/gpu/ipc/service/image_transport_surface_delegate.h"

namespace gpu {

class LOOM_PLATFORM_EXPORT ImageTransportSurface {
 public:
  ImageTransportSurface() = delete;

  // The GL surface that presents into `surface_handle`. No window system is reached here: a
  // small pbuffer stands in for the window until its user resizes it. Null when EGL refuses
  // it or the handle is null.
  static base::scoped_refptr<gl::GLSurface> CreateNativeSurface(
      base::WeakPtr<ImageTransportSurfaceDelegate> delegate, SurfaceHandle surface_handle,
      gl::GLSurfaceFormat format);
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SERVICE_IMAGE_TRANSPORT_SURFACE_H_
