/*
 * Translates a buffer target or GL capability into the Skia state bits it affects and passes such
 * bits to the attached Skia context. The overrides generated in the header consult the two
 * mappings before the GL call, while overrides with a fixed state reset after it.
 */
#include "gpu/skia_bindings/gles2_implementation_with_skia_reset.h"

#include "platform/skia/gr_direct_context.h"

namespace skia_bindings {
namespace {

// GL_FETCH_PER_SAMPLE_ARM and GL_PRIMITIVE_RESTART_FIXED_INDEX, which some headers lack.
constexpr GLenum kFetchPerSampleARM = 0x8F65;
constexpr GLenum kPrimitiveRestartFixedIndex = 0x8D69;
// GL_MULTISAMPLE and GL_FRAMEBUFFER_SRGB, from desktop GL.
constexpr GLenum kMultisample = 0x809D;
constexpr GLenum kFramebufferSRGB = 0x8DB9;

}  // namespace

uint32_t GLES2ImplementationWithSkiaReset::BufferTargetState(GLenum target) {
  switch (target) {
    case GL_ARRAY_BUFFER:
    case GL_ELEMENT_ARRAY_BUFFER:
      return kVertex_GrGLBackendState;
    case GL_PIXEL_PACK_BUFFER:
    case GL_PIXEL_UNPACK_BUFFER:
    case GL_TEXTURE_BUFFER:
      return kMisc_GrGLBackendState;
    default:
      // Zero means Skia caches nothing for this target, so binding GL_UNIFORM_BUFFER causes no
      // reset.
      return 0;
  }
}

uint32_t GLES2ImplementationWithSkiaReset::CapabilityState(GLenum capability) {
  switch (capability) {
    case GL_CULL_FACE:
    case GL_DEPTH_TEST:
    case GL_DITHER:
    case GL_POLYGON_OFFSET_FILL:
    case kFetchPerSampleARM:
      return kMisc_GrGLBackendState;
    case GL_STENCIL_TEST:
      return kStencil_GrGLBackendState;
    case GL_BLEND:
      return kBlend_GrGLBackendState;
    case GL_SCISSOR_TEST:
      return kView_GrGLBackendState;
    case kMultisample:
      return kMSAAEnable_GrGLBackendState;
    case kPrimitiveRestartFixedIndex:
      return kVertex_GrGLBackendState;
    case kFramebufferSRGB:
      return kRenderTarget_GrGLBackendState;
    default:
      return 0;
  }
}

GLES2ImplementationWithSkiaReset::~GLES2ImplementationWithSkiaReset() = default;

void GLES2ImplementationWithSkiaReset::ResetGrContextIfNeeded(uint32_t state) {
  // Skia already tracks what its own calls change, so a reset during one would only discard valid
  // cached state. The pointer is null until a context is attached and again after it is detached.
  if (state != 0 && gr_context_ && !calling_from_skia_) gr_context_->resetContext(state);
}

}  // namespace skia_bindings
