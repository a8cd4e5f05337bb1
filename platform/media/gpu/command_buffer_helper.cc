/*
 * Implements the helper on top of a command buffer stub, doing GL work through the stub's decoder
 * context. Textures it creates are kept in a map under their service ids, and later calls look
 * them up there. The helper watches for the stub's destruction: it then drops its textures and
 * forgets the stub, after which calls fail quietly instead of reaching a dead context. References
 * may be dropped on any thread, but deletion is brought back to the stub's thread.
 */
#include "platform/media/gpu/command_buffer_helper.h"

#include <map>
#include <memory>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/sequence_checker.h"
#include "platform/gpu/command_buffer/service/abstract_texture.h"
#include "platform/gpu/command_buffer/service/decoder_context.h"
#include "platform/gpu/command_buffer/service/sync_point_manager.h"
#include "platform/gpu/ipc/service/command_buffer_stub.h"
#include "platform/gpu/ipc/service/gpu_channel.h"
#include "platform/gpu/ipc/service/gpu_channel_manager.h"
#include "platform/gpu/sequence_id.h"

namespace media {
namespace {

// The largest order number, passed so that the wait is not tied to a particular point in a
// sequence's order.
constexpr uint32_t kAnyOrderNumber = UINT32_MAX;

class CommandBufferHelperImpl : public CommandBufferHelper,
                                public gpu::CommandBufferStub::DestructionObserver {
 public:
  // The stub must not be null, as it is used at once. Registering as an observer is what lets
  // stub_ be cleared before it dangles.
  explicit CommandBufferHelperImpl(gpu::CommandBufferStub* stub)
      : stub_(stub), task_runner_(stub->task_runner()) {
    stub_->AddDestructionObserver(this);
  }

  gl::GLContext* GetGLContext() override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    gpu::DecoderContext* context = decoder_context();
    return context ? context->GetGLContext() : nullptr;
  }
  gpu::SharedImageStub* GetSharedImageStub() override { return nullptr; }
  bool HasStub() override { return stub_ != nullptr; }

  bool MakeContextCurrent() override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    gpu::DecoderContext* context = decoder_context();
    return context && context->MakeCurrent();
  }

  uint32_t CreateTexture(uint32_t target, uint32_t internal_format, int width, int height,
                         uint32_t format, uint32_t type) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    gpu::DecoderContext* context = decoder_context();
    // 0 stands for failure here, whether the stub is gone or the texture could not be made.
    if (!context) return 0;
    std::unique_ptr<gpu::gles2::AbstractTexture> texture = context->CreateAbstractTexture(
        target, internal_format, width, height, /*depth=*/1, /*border=*/0, format, type);
    if (!texture) return 0;
    // The id is read before the move, which leaves the local pointer empty.
    const uint32_t service_id = texture->service_id();
    textures_[service_id] = std::move(texture);
    return service_id;
  }

  // An unknown id is ignored, so destroying a texture twice, or after the stub has gone, does
  // nothing.
  void DestroyTexture(uint32_t service_id) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    auto it = textures_.find(service_id);
    if (it == textures_.end()) return;
    // The mailbox manager is told first, while the texture still exists; after the erase there
    // would be no object to name.
    if (gpu::MailboxManager* mailboxes = mailbox_manager())
      mailboxes->TextureDeleted(it->second->GetTextureBase());
    textures_.erase(it);
  }

  void SetCleared(uint32_t service_id) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    auto it = textures_.find(service_id);
    if (it != textures_.end()) it->second->GetTexture()->SetLevelCleared(true);
  }

  bool BindImage(uint32_t service_id, gl::GLImage* image, bool client_managed) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    auto it = textures_.find(service_id);
    if (it == textures_.end() || !image) return false;
    it->second->GetTexture()->SetLevelImage(
        nullptr, client_managed ? gpu::TextureBase::ImageState::kBound
                                : gpu::TextureBase::ImageState::kCopied);
    return true;
  }

  // Returns a default mailbox if the id is unknown or no mailbox manager can be reached. Each
  // successful call generates a new name, so two calls for one texture give two mailboxes.
  gpu::Mailbox CreateMailbox(uint32_t service_id) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    auto it = textures_.find(service_id);
    gpu::MailboxManager* mailboxes = mailbox_manager();
    if (it == textures_.end() || !mailboxes) return gpu::Mailbox();
    const gpu::Mailbox mailbox = gpu::Mailbox::Generate();
    mailboxes->ProduceTexture(mailbox,
                              base::scoped_refptr<gpu::TextureBase>(it->second->GetTextureBase()));
    return mailbox;
  }

  void WaitForSyncToken(gpu::SyncToken sync_token, base::OnceClosure done) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    // Without its command buffer the wait can never be kept.
    if (!stub_) return;
    gpu::SyncPointManager* sync_points =
        stub_->channel()->gpu_channel_manager()->sync_point_manager();
    // The closure can run only once, yet two paths may need it: the wait's callback, or the direct
    // call when the wait is turned down. Sharing it keeps it available after BindOnce has taken
    // its reference.
    auto run = base::MakeRefCounted<SharedClosure>(std::move(done));
    // On false the closure runs inside this call, so callers must be ready for done to run before
    // WaitForSyncToken returns.
    if (!sync_points->WaitNonThreadSafe(sync_token, gpu::SequenceId(), kAnyOrderNumber,
                                        stub_->task_runner(),
                                        base::BindOnce(&SharedClosure::Run, run))) {
      // Released already, or nothing left that could release it.
      run->Run();
    }
  }

  // False can also mean that the stub is gone, so it does not prove the context is of the other
  // kind.
  bool IsPassthrough() const override {
    gpu::DecoderContext* context = decoder_context();
    return context && context->is_passthrough();
  }
  bool SupportsTextureRectangle() const override {
    gpu::DecoderContext* context = decoder_context();
    return context && context->supports_texture_rectangle();
  }

  // Runs while the stub still exists. The textures go before stub_ is cleared, and the clearing
  // also tells the destructor not to unregister.
  void OnWillDestroyStub(bool have_context) override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    // Textures must learn that the context is lost before they are destroyed, since no GL work can
    // be done for them any more.
    if (!have_context) {
      for (auto& [id, texture] : textures_) texture->GetTexture()->MarkContextLost();
    }
    textures_.clear();
    stub_ = nullptr;
  }

 private:
  // The closure of a wait, which runs once whichever way the wait ends.
  class SharedClosure : public base::RefCountedThreadSafe<SharedClosure> {
   public:
    explicit SharedClosure(base::OnceClosure closure) : closure_(std::move(closure)) {}
    void Run() {
      // Running the moved closure empties closure_, so a second Run finds nothing to do.
      if (closure_) std::move(closure_).Run();
    }

   private:
    friend class base::RefCountedThreadSafe<SharedClosure>;
    ~SharedClosure() = default;
    base::OnceClosure closure_;
  };

  // The stub and the textures are reached on the stub's thread only.
  void OnLastReferenceGone() const override {
    // Deletes in place on the right thread, otherwise posts the deletion there. The count has
    // already reached zero, so the task must carry a bare pointer: binding a new reference would
    // bring a dying object back into use.
    if (task_runner_->RunsTasksInCurrentSequence()) {
      delete this;
      return;
    }
    task_runner_->PostTask(
        FROM_HERE,
        base::BindOnce([](const CommandBufferHelperImpl* helper) { delete helper; }, base::Unretained(this)));
  }

  ~CommandBufferHelperImpl() override {
    DCHECK_CALLED_ON_VALID_SEQUENCE(sequence_checker_);
    textures_.clear();
    // A null stub_ means OnWillDestroyStub has already run, and there is nothing left to
    // unregister from.
    if (stub_) stub_->RemoveDestructionObserver(this);
  }

  gpu::DecoderContext* decoder_context() const { return stub_ ? stub_->decoder_context() : nullptr; }
  gpu::MailboxManager* mailbox_manager() const {
    gpu::DecoderContext* context = decoder_context();
    // Either the context or its group may be missing, and callers treat null as having no
    // mailboxes.
    return context && context->GetContextGroup()
               ? context->GetContextGroup()->mailbox_manager()
               : nullptr;
  }

  // Not owned; null once the stub has announced its destruction.
  gpu::CommandBufferStub* stub_;
  // Held separately from the stub, so the last reference can still find the right thread after the
  // stub has gone.
  const base::scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  // Owns the textures by service id; erasing an entry destroys its texture object.
  std::map<uint32_t, std::unique_ptr<gpu::gles2::AbstractTexture>> textures_;
  SEQUENCE_CHECKER(sequence_checker_);
};

}  // namespace

// static
base::scoped_refptr<CommandBufferHelper> CommandBufferHelper::Create(gpu::CommandBufferStub* stub) {
  return base::MakeRefCounted<CommandBufferHelperImpl>(stub);
}

}  // namespace media
