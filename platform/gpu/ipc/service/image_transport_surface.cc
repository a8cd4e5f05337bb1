#include "platform/gpu/ipc/service/image_transport_surface.h"

#include "platform/gl/init/gl_factory.h"

namespace gpu {
namespace {

// The size of the pbuffer that stands in for a window.
constexpr gfx::Size kSurfaceStandInSize(1, 1);

}  // namespace

base::scoped_refptr<gl::GLSurface> ImageTransportSurface::CreateNativeSurface(
    base::WeakPtr<ImageTransportSurfaceDelegate>, SurfaceHandle surface_handle,
    gl::GLSurfaceFormat format) {
  if (surface_handle == kNullSurfaceHandle) return nullptr;
  return gl::init::CreateOffscreenGLSurfaceWithFormat(kSurfaceStandInSize, format);
}

}  // namespace gpu
