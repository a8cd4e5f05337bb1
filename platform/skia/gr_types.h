#ifndef PLATFORM_SKIA_GR_TYPES_H_
#define PLATFORM_SKIA_GR_TYPES_H_

#include <cstddef>
#include <cstdint>

#include "platform/skia/gr_backend_semaphore.h"
#include "platform/vulkan/vulkan_types.h"

using GrGLenum = unsigned int;
using GrGLuint = unsigned int;

// Where row 0 of a GPU surface lies.
enum GrSurfaceOrigin : int {
  kTopLeft_GrSurfaceOrigin,
  kBottomLeft_GrSurfaceOrigin,
};

enum class GrBackendApi : unsigned {
  kOpenGL,
  kVulkan,
  kMetal,
  kDirect3D,
  kDawn,
  kMock,
};

enum class GrMipmapped : bool { kNo = false, kYes = true };
enum class GrRenderable : bool { kNo = false, kYes = true };
enum class GrProtected : bool { kNo = false, kYes = true };

// Whether the semaphores a flush was asked to signal were handed to the GPU.
enum class GrSemaphoresSubmitted : bool { kNo = false, kYes = true };

// Whether submit waits until the GPU has finished the submitted work.
enum class GrSyncCpu : bool { kNo = false, kYes = true };

// The GL standard a GL interface speaks.
enum GrGLStandard {
  kNone_GrGLStandard,
  kGL_GrGLStandard,
  kGLES_GrGLStandard,
  kWebGL_GrGLStandard,
};

// Every part of the GL state the context may have cached.
constexpr uint32_t kAll_GrBackendState = 0xffffffff;

// The parts of the GL state a GL-backed context caches, as resetContext takes them.
enum GrGLBackendState : uint32_t {
  kRenderTarget_GrGLBackendState = 1 << 0,
  kTextureBinding_GrGLBackendState = 1 << 1,
  // Scissor and viewport.
  kView_GrGLBackendState = 1 << 2,
  kBlend_GrGLBackendState = 1 << 3,
  kMSAAEnable_GrGLBackendState = 1 << 4,
  kVertex_GrGLBackendState = 1 << 5,
  kStencil_GrGLBackendState = 1 << 6,
  kPixelStore_GrGLBackendState = 1 << 7,
  kProgram_GrGLBackendState = 1 << 8,
  kMisc_GrGLBackendState = 1 << 10,
};

using GrGpuFinishedContext = void*;
using GrGpuFinishedProc = void (*)(GrGpuFinishedContext finished_context);

// What a flush signals and whom it tells when the GPU has finished its work.
struct GrFlushInfo {
  size_t fNumSemaphores = 0;
  GrBackendSemaphore* fSignalSemaphores = nullptr;
  GrGpuFinishedProc fFinishedProc = nullptr;
  GrGpuFinishedContext fFinishedContext = nullptr;
};

#endif  // PLATFORM_SKIA_GR_TYPES_H_
