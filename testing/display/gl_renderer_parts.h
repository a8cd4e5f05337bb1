#ifndef TESTING_DISPLAY_GL_RENDERER_PARTS_H_
#define TESTING_DISPLAY_GL_RENDERER_PARTS_H_

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "loom/service/display/overlays/overlay_processor_stub.h"
#include "loom/service/display/resources/display_resource_provider_gl.h"
#include "platform/base/bind.h"
#include "platform/frame/context/context_provider.h"
#include "platform/frame/resources/returned_resource.h"
#include "platform/frame/resources/transferable_resource.h"
#include "platform/frame/settings/debug_renderer_settings.h"
#include "platform/frame/settings/renderer_settings.h"
#include "platform/gl/gl_bindings.h"

namespace loom {

// A child of `provider` whose returned resources are appended to `returned`, which outlives it.
inline int CreateCollectingChild(DisplayResourceProvider* provider,
                                 std::vector<ReturnedResource>* returned) {
  return provider->CreateChild(
      base::BindRepeating(
          [](std::vector<ReturnedResource>* out, std::vector<ReturnedResource> in) {
            for (ReturnedResource& resource : in) out->push_back(std::move(resource));
          },
          returned),
      {});
}

// What a GL renderer test or benchmark draws with: a visible `Renderer` drawing into `Output`,
// the resource provider that feeds it with one child whose returned resources are collected, and
// the settings the renderer reads whenever it needs them. Gone in the order a display ends them.
template <typename Renderer, typename Output>
class GLRendererParts {
 protected:
  // A new output, provider and renderer over `context`, for settings or features changed since.
  void MakeRendererParts(ContextProvider* context, std::unique_ptr<Output> output) {
    renderer_.reset();
    provider_.reset();
    output_ = std::move(output);
    provider_ = std::make_unique<DisplayResourceProviderGL>(context, true);
    child_ = CreateCollectingChild(provider_.get(), &returned_);
    renderer_ = std::make_unique<Renderer>(&settings_, &debug_settings_, output_.get(),
                                           provider_.get(), &overlay_processor_, nullptr);
    renderer_->Initialize();
    renderer_->SetVisible(true);
  }

  // Imports the image at `mailbox` as the child's next resource; its id in the display.
  ResourceId Import(const gpu::Mailbox& mailbox, const gfx::Size& size,
                    bool read_lock_fences = false,
                    const gfx::ColorSpace& color_space = gfx::ColorSpace(),
                    ResourceFormat format = RGBA_8888) {
    TransferableResource resource;
    resource.id = ResourceId::FromUnsafeValue(next_child_id_++);
    resource.size = size;
    resource.format = format;
    resource.mailbox_holder.mailbox = mailbox;
    resource.mailbox_holder.texture_target = GL_TEXTURE_2D;
    resource.filter = GL_LINEAR;
    resource.read_lock_fences_enabled = read_lock_fences;
    resource.color_space = color_space;
    provider_->ReceiveFromChild(child_, {resource});
    return provider_->GetChildToParentMap(child_).at(resource.id);
  }

  RendererSettings settings_;
  DebugRendererSettings debug_settings_;
  OverlayProcessorStub overlay_processor_;
  std::unique_ptr<Output> output_;
  std::vector<ReturnedResource> returned_;
  std::unique_ptr<DisplayResourceProviderGL> provider_;
  int child_ = 0;
  uint32_t next_child_id_ = 1;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace loom

#endif  // TESTING_DISPLAY_GL_RENDERER_PARTS_H_
