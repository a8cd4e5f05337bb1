#ifndef PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_
#define PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_

namespace gpu {

// Makes GL images over GPU memory buffers for the GPU service.
class ImageFactory {
 public:
  virtual ~ImageFactory() = default;
};

}  // namespace gpu

#endif  // PLATFORM_GPU_COMMAND_BUFFER_SERVICE_IMAGE_FACTORY_H_
