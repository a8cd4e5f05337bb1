/*
 * Declares a command buffer helper that works without a GPU: the overrides record what the code
 * under test does, and the remaining public methods let the test steer it and look at the records.
 * The test can make the context count as lost and decide when a sync token is released.
 */
#ifndef TESTING_MEDIA_FAKE_COMMAND_BUFFER_HELPER_H_
#define TESTING_MEDIA_FAKE_COMMAND_BUFFER_HELPER_H_

#include <map>
#include <vector>

#include "platform/base/synchronization/lock.h"
#include "platform/gfx/geometry/size.h"
#include "platform/media/gpu/command_buffer_helper.h"

namespace media {

// Textures as records and sync tokens that a test releases. A token without data counts as
// released at once.
class FakeCommandBufferHelper : public CommandBufferHelper {
 public:
  struct Texture {
    uint32_t target = 0;
    gfx::Size size;
    bool cleared = false;
    gpu::Mailbox mailbox;
  };

  FakeCommandBufferHelper();

  // While lost, making the context current fails.
  void set_context_lost(bool lost);
  // Runs the waits on `sync_token`; returns how many ran.
  int ReleaseSyncToken(const gpu::SyncToken& sync_token);
  // This and the two getters below take the lock and return copies, which do not follow later
  // changes.
  std::map<uint32_t, Texture> textures() const;
  std::vector<uint32_t> destroyed_textures() const;
  size_t pending_waits() const;

  gl::GLContext* GetGLContext() override { return nullptr; }
  gpu::SharedImageStub* GetSharedImageStub() override { return nullptr; }
  // Stays true while the context is lost; the loss shows only in MakeContextCurrent.
  bool HasStub() override { return true; }
  bool MakeContextCurrent() override;
  uint32_t CreateTexture(uint32_t target, uint32_t internal_format, int width, int height,
                         uint32_t format, uint32_t type) override;
  void DestroyTexture(uint32_t service_id) override;
  void SetCleared(uint32_t service_id) override;
  bool BindImage(uint32_t service_id, gl::GLImage* image, bool client_managed) override;
  gpu::Mailbox CreateMailbox(uint32_t service_id) override;
  void WaitForSyncToken(gpu::SyncToken sync_token, base::OnceClosure done) override;
  bool IsPassthrough() const override { return false; }
  bool SupportsTextureRectangle() const override { return false; }

 private:
  // Private, so outside code can neither delete the helper directly nor put it on the stack.
  ~FakeCommandBufferHelper() override;

  // Guards the fields below; mutable so that the const getters can take it.
  mutable base::Lock lock_;
  bool context_lost_ = false;
  // Counts up from 1 and ids of destroyed textures are not reused. In GL, 0 names no texture.
  uint32_t next_texture_id_ = 1;
  std::map<uint32_t, Texture> textures_;
  std::vector<uint32_t> destroyed_;
  std::vector<std::pair<gpu::SyncToken, base::OnceClosure>> waits_;
};

}  // namespace media

#endif  // TESTING_MEDIA_FAKE_COMMAND_BUFFER_HELPER_H_
