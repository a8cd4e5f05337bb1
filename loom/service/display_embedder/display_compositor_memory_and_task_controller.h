#ifndef LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_
#define LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_

namespace gpu {
class SharedImageInterface;
}

namespace loom {

// A GPU-composited display's task sequence and shared-image access on the GPU service.
class DisplayCompositorMemoryAndTaskController {
 public:
  virtual ~DisplayCompositorMemoryAndTaskController() = default;
  virtual gpu::SharedImageInterface* shared_image_interface() = 0;
};

}  // namespace loom

#endif  // LOOM_SERVICE_DISPLAY_EMBEDDER_DISPLAY_COMPOSITOR_MEMORY_AND_TASK_CONTROLLER_H_
