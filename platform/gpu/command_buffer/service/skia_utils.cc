#include "platform/gpu/command_buffer/service/skia_utils.h"

#include <memory>
#include <utility>

#include "platform/gpu/command_buffer/service/shared_context_state.h"
#include "platform/skia/gr_direct_context.h"

namespace gpu {
namespace {

constexpr uint32_t kGLTexture2DTarget = 0x0DE1;
constexpr uint32_t kGLTextureRectangle = 0x84F5;
constexpr uint32_t kGLTextureExternal = 0x8D65;
constexpr uint32_t kGLRGBA8Format = 0x8058;

// A flush's finished procedure with the cleanup task that follows it.
struct FlushCleanup {
  GrGpuFinishedProc previous_proc;
  GrGpuFinishedContext previous_context;
  base::OnceClosure task;
};

void RunFlushCleanup(GrGpuFinishedContext context) {
  std::unique_ptr<FlushCleanup> cleanup(static_cast<FlushCleanup*>(context));
  if (cleanup->previous_proc) cleanup->previous_proc(cleanup->previous_context);
  std::move(cleanup->task).Run();
}

}  // namespace

bool GetGrBackendTexture(const gles2::FeatureInfo*, uint32_t target, const gfx::Size& size,
                         uint32_t service_id, loom::ResourceFormat, GrContextThreadSafeProxy* proxy,
                         GrBackendTexture* result) {
  if (target != kGLTexture2DTarget && target != kGLTextureRectangle && target != kGLTextureExternal)
    return false;
  if (!service_id || size.width() <= 0 || size.height() <= 0 || !proxy || proxy->abandoned())
    return false;
  GrGLTextureInfo info;
  info.fTarget = target;
  info.fID = service_id;
  info.fFormat = kGLRGBA8Format;
  *result = GrBackendTexture(size.width(), size.height(), GrMipmapped::kNo, info);
  return true;
}

void DeleteGrBackendTexture(SharedContextState* context_state, GrBackendTexture* texture) {
  if (context_state && context_state->gr_context())
    context_state->gr_context()->deleteBackendTexture(*texture);
  *texture = GrBackendTexture();
}

void AddCleanupTaskForSkiaFlush(base::OnceClosure task, GrFlushInfo* flush_info) {
  // The context runs every finished procedure exactly once, so the record is freed there.
  auto* cleanup =
      new FlushCleanup{flush_info->fFinishedProc, flush_info->fFinishedContext, std::move(task)};
  flush_info->fFinishedProc = &RunFlushCleanup;
  flush_info->fFinishedContext = cleanup;
}

void AddVulkanCleanupTaskForSkiaFlush(VulkanDeviceQueue*, GrFlushInfo*) {
  // Skia's GPU half draws on the CPU and submits nothing to the device queue, so a flush leaves
  // no Vulkan object to clean up (the swap chain fences its own copies) and the flush's own
  // finished procedures are left as they are.
}

bool ShouldVulkanSyncCpuForSkiaSubmit(VulkanDeviceQueue*) {
  // Skia's work holds no memory on the device queue, so waiting for it frees nothing.
  return false;
}

}  // namespace gpu
