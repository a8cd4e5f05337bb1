#ifndef PLATFORM_GPU_IPC_SHARED_IMAGE_INTERFACE_HELPER_H_
#define PLATFORM_GPU_IPC_SHARED_IMAGE_INTERFACE_HELPER_H_

namespace gpu {

class InProcessCommandBuffer;

// What an in-process shared-image interface made by a command buffer knows of it: the command
// buffer whose client it serves. Interfaces made for other users (a video frame pool, the
// display's controller) have none. Owned by the command buffer, which outlives its interface.
class SharedImageInterfaceHelper {
 public:
  explicit SharedImageInterfaceHelper(InProcessCommandBuffer* command_buffer)
      : command_buffer_(command_buffer) {}
  SharedImageInterfaceHelper(const SharedImageInterfaceHelper&) = delete;
  SharedImageInterfaceHelper& operator=(const SharedImageInterfaceHelper&) = delete;

  InProcessCommandBuffer* command_buffer() const { return command_buffer_; }

 private:
  InProcessCommandBuffer* const command_buffer_;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_IPC_SHARED_IMAGE_INTERFACE_HELPER_H_
